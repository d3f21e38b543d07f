#pragma once
// Root of every kernel object shared by pointer: an intrusive reference count
// and the object's declared class name.
#include <cstdint>
#include <string>

class COmzObject {
public:
    COmzObject() : m_iRefCount(0) {}
    virtual ~COmzObject();

    void AddRef() { ++m_iRefCount; }
    // Deletes the object when the count drops to exactly 0; an unbalanced
    // Release leaves a negative count and deletes nothing.
    void Release()
    {
        if (--m_iRefCount == 0)
            delete this;
    }
    int32_t GetRefCount() const { return m_iRefCount; }

    // Most derived class name as declared, with "class ", '<' and '>' removed
    // ("COmzPropint" for COmzProp<int>). Documents use it as element name.
    std::string GetClass() const;

private:
    int32_t m_iRefCount;
};
