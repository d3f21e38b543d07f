#pragma once
// A resource: a named object of the demo that owns media layers draw from.
// Update runs once per frame, before the layers draw, and is the only place
// where a resource (re)loads its media.
#include "anim/OmzModifiable.h"

class COmzResource : public COmzModifiable {
public:
    COmzResource();
    ~COmzResource() override;
    COmzResource(const COmzResource&) = delete;
    COmzResource& operator=(const COmzResource&) = delete;

    virtual void Update();
};
