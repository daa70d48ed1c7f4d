#pragma once

// The wait cursor over all of the program's windows while it lives, or until
// release(): a failure that leaves the work early takes it away before its error
// box comes up.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void release();

private:
    bool m_shown = true;
};
