#pragma once
// For the editor's model tests: properties by identifier.
#include "EditorDocument.h"

namespace omztest {

// Index of the object's first property with that identifier, -1 when none.
inline int PropIndex(EditorDocument& doc, ObjectRef ref, int id)
{
    for (int i = 0; i < doc.PropertyCount(ref); ++i) {
        PropInfo info;
        if (doc.Property(ref, i, info) && info.id == id)
            return i;
    }
    return -1;
}

} // namespace omztest
