#pragma once
// Where a 3D object layer's mesh sits before the eye, for framing it. The
// layer centres the mesh on its bounding box, turns it, moves it by (tx,
// ty, tz) and projects x * 512 / z + 256, y * 512 / z + 128: the picture
// shows |x| <= z / 2 and |y| <= z / 4, and a triangle wholly nearer than
// z = 1 is skipped. A new layer sits at tz = 3, which puts the eye inside a
// mesh larger than about 4 units.
#include <string>

#include "EditorDocument.h"

enum class FramingPlace {
    InFront,   // every corner of the box at z >= 1
    AroundEye, // some corners nearer than 1: the eye is in or at the box
    BehindEye, // every corner nearer than 1: nothing is drawn
};

struct ObjectFraming {
    float box[6] = {0, 0, 0, 0, 0, 0}; // min x, max x, min y, max y, min z, max z
    double extent = 0.0;               // the box's largest side
    double depth = 0.0;                // tz at the current beat
    double fitDepth = 0.0;             // the tz at which the whole box shows
    FramingPlace place = FramingPlace::InFront;
    // One line for the maker: empty while the object is in front of the eye.
    std::string Hint() const;
};

// The part of the picture the fitted box fills at most, across or down: a
// margin around it.
const double kFitFill = 0.9;

// tz at which every corner of the box, turned by the matrix (as the layer
// draws it) and moved by (tx, ty), lies at z >= 1 and inside the picture
// with the margin above.
double FitDepth(const float box[6], const float drawn[9], double tx, double ty);
// Where the box turned by the matrix lies at depth tz.
FramingPlace PlaceOfBox(const float box[6], const float drawn[9], double tz);

// For a 3D object layer whose "Object Name" leads to a loaded mesh, at the
// current beat (the mesh loads with the first frame drawn); false else.
bool FrameObject(EditorDocument& doc, ObjectRef layer, ObjectFraming& framing);
