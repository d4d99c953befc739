#pragma once
// The hourglass while the application works. Begin and End nest: the cursor
// comes back only when every Begin has had its End. The object form ends its
// wait when it goes out of scope.

namespace fw {

class WaitCursor {
public:
    WaitCursor() { Begin(); }
    ~WaitCursor() { End(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    static void Begin();
    // An End without a Begin does nothing.
    static void End();
    static int Depth();
};

} // namespace fw
