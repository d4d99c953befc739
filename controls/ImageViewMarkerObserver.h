#pragma once
// What a marker control is told when its partner's markers change. Every operation
// defaults to doing nothing.

class CImageViewMarkerObserver {
public:
    // The partner appended marker `index` at (rx, ry), fractions of its image's width and height.
    virtual void OnMarkerAdded(int /*index*/, float /*rx*/, float /*ry*/) {}
    // The partner selected marker `index`; -1 when it cleared its selection.
    virtual void OnMarkerSelected(int /*index*/) {}
    virtual void OnMarkerRemoved(int /*index*/) {}
    virtual void OnMarkersCleared() {}

protected:
    // Never deleted through this interface.
    ~CImageViewMarkerObserver() = default;
};
