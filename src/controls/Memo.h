#pragma once

#include <QPlainTextEdit>

// A multi-line text control whose lines are separated by CR LF wherever its text
// leaves it: copy and cut by key or context menu, a drag, the X selection.
class Memo : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Every copy, cut and drag takes its data from here.
    QMimeData *createMimeDataFromSelection() const override;
};
