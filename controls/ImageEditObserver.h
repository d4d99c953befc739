#pragma once
// Told when the user has finished one edit of what an image control holds: a marker placed
// or dragged to its end, a peephole stroke painted or erased to its end. Each such edit is
// one step of the project's undo history.

class CImageEditObserver {
public:
    // `editName` names the edit for the user ("Add marker", "Paint", ...).
    virtual void OnImageEdited(const char* editName) = 0;

protected:
    ~CImageEditObserver() = default;
};
