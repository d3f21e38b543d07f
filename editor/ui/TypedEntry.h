#pragma once
// A number typed into a drag or slider field (Ctrl+click or double-click
// turns it into a text field) and confirmed with Enter or by leaving the
// field. The widgets report a change only when the value differs from the
// one they were given, so a typed value equal to the one shown would set
// nothing; the maker entered it all the same (on an animated property: a
// key there). A click or a drag that moves nothing enters nothing, and
// Escape gives the typing up.
#include <map>

class TypedEntry {
public:
    // Call right after the widget, with what it returned and the value it
    // holds now. True, with the value entered, in the frame the maker
    // confirms a value typed into it.
    bool Confirmed(bool changed, double value, double& entered);

private:
    struct Typing {
        bool changed = false; // the text gave another value on the way
        double value = 0.0;   // the last value it gave
    };
    // By the widget's id: leaving one field by Ctrl+clicking another drawn
    // before it starts the new typing before the old one is confirmed.
    std::map<unsigned, Typing> m_typing;
};
