#include "Memo.h"

#include "MapMarkup.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

QMimeData *Memo::createMimeDataFromSelection() const
{
    // Plain text only: the markup is pasted into a web page as text.
    auto *data = new QMimeData;
    data->setText(MapMarkup::withCrLf(textCursor().selection().toPlainText()));
    return data;
}
