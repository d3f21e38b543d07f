/*
 * Supplies resource defaults, including an Update that does nothing unless overridden.
 */
#include "resources/OmzResource.h"

COmzResource::COmzResource() = default;
COmzResource::~COmzResource() = default;
void COmzResource::Update() {}
