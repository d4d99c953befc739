/*
 * Keeps one nesting count for the whole application, so Qt's stack of override cursors gets at
 * most one entry from here.
 */
#include "platform/framework/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace fw {

namespace {

int depth = 0;

} // namespace

void WaitCursor::Begin()
{
    if (depth++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void WaitCursor::End()
{
    if (depth == 0)
        return;
    if (--depth == 0)
        QGuiApplication::restoreOverrideCursor();
}

int WaitCursor::Depth()
{
    return depth;
}

} // namespace fw
