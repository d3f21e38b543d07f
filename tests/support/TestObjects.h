#pragma once
// Holders and constants shared by the document and layer tests.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"

namespace omztest {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A demo held by one reference for the test's duration.
struct DemoPtr {
    COmzDemo* demo;
    DemoPtr() : demo(new COmzDemo) { demo->AddRef(); }
    ~DemoPtr() { demo->Release(); }
    DemoPtr(const DemoPtr&) = delete;
    DemoPtr& operator=(const DemoPtr&) = delete;
    COmzDemo* operator->() const { return demo; }
};

// A surface held for the test's duration.
struct Surf {
    OMZ_Surface* s;
    Surf(int w, int h, uint32_t fill = 0) : s(MakeSurface(w, h, fill)) { s->AddRef(); }
    ~Surf() { s->Release(); }
    Surf(const Surf&) = delete;
    Surf& operator=(const Surf&) = delete;
    OMZ_Surface* operator->() const { return s; }
    operator OMZ_Surface*() const { return s; }
    std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(s->pixels, s->pixels + s->PixelCount()); }
};

// Property i of an object, in list order.
template <class T> T* Prop(COmzModifiable* m, size_t i) { return static_cast<T*>(m->GetProperties().at(i)); }

} // namespace omztest
