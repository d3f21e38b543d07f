#pragma once
// File > Open recent: the documents last opened or saved, each by its name
// with its folder beside it; ones no longer there are shown greyed.
#include <string>

#include "RecentDocuments.h"

// Draws the submenu inside the open File menu. Returns the path of the
// document chosen (empty: none); status gets a reason when the list could
// not be kept.
std::string DrawOpenRecentMenu(RecentDocuments& recent, std::string& status);
