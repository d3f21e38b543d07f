#pragma once
// How a document was last looked at in the editor: the loop range and the
// timeline's zoom and scroll, restored when the document is opened again.
//
// Kept per user in the state folder (views/<key>.txt, the key made from
// the document's absolute path, the path itself written inside to make
// sure), not beside the document: a view is a preference of whoever edits,
// not part of the demo; a sidecar would travel into version control, into
// folders a document is saved or exported to, and need a writable demo
// folder just to look at a demo.
#include <string>

struct ViewState {
    bool loopOn = false;
    float loopIn = 0.0f;
    float loopOut = 16.0f;
    float pixelsPerBeat = 14.0f; // timeline zoom
    float firstBeat = 0.0f;      // timeline scroll: the first beat shown

    bool operator==(const ViewState& o) const
    {
        return loopOn == o.loopOn && loopIn == o.loopIn && loopOut == o.loopOut &&
               pixelsPerBeat == o.pixelsPerBeat && firstBeat == o.firstBeat;
    }
    bool operator!=(const ViewState& o) const { return !(*this == o); }
};

class ViewStateStore {
public:
    static std::string FileFor(const std::string& documentPath);
    // The view kept for the document (an absolute path). False, with view
    // untouched, when none is kept or what is kept is not a sound view.
    static bool Load(const std::string& documentPath, ViewState& view);
    // Keeps the view of the document; false with a one-line reason.
    static bool Save(const std::string& documentPath, const ViewState& view, std::string& error);
};
