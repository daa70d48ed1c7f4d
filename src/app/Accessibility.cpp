/*
 * Gives Qt accessibility interfaces for TfmTag (role Window) and PictureView (role Graphic);
 * returning nullptr for any other object leaves it to Qt's defaults.
 */
#include "Accessibility.h"

#include "PictureView.h"
#include "TagForm.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace Accessibility {

namespace {

QAccessibleInterface *interfaceFor(const QString &, QObject *object)
{
    if (auto *tags = qobject_cast<TfmTag *>(object))
        return new QAccessibleWidget(tags, QAccessible::Window);
    if (auto *view = qobject_cast<PictureView *>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void install()
{
    // A function-local static runs its initialiser once, so repeated calls register the factory
    // only once.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Accessibility
