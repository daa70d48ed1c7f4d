/*
 * Waits for a decoding job while showing its progress. The wait runs a local event loop until the
 * job's finished signal, with an InputHold letting input reach only this window. A single-shot
 * timer shows the window after the configured delay unless the job has ended by then. From then on
 * a 100 ms timer polls the job's progress. Cancel, Esc and the close button only ask the job to
 * cancel; the wait ends only when the job reports finished.
 */
#include "LoadProgress.h"

#include "Application.h"
#include "DecoderJob.h"
#include "InputHold.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
const QSize DesignClient(320, 105);
// Shared by every later wait; setShowAfter changes it for all of them.
int showAfter = LoadProgress::DefaultShowAfter;
} // namespace

void LoadProgress::setShowAfter(int milliseconds)
{
    showAfter = milliseconds;
}

LoadProgress::LoadProgress(DecoderJob *job, const QString &fileName, QWidget *over)
    : QDialog(over)
    , m_job(job)
    , m_over(over)
{
    setObjectName(QStringLiteral("LoadProgress"));
    setWindowFlags(
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // The file's name is shown as it is, never read as markup.
    setWindowTitle(fileName + QStringLiteral(" を読み込み中"));
    setFont(Application::windowFont(15));
    setFixedSize(DesignClient);

    Label1 = new QLabel(QStringLiteral("画像を読み込んでいます"), this);
    Label1->setGeometry(8, 8, 304, 17);
    lbName = new QLabel(this);
    lbName->setTextFormat(Qt::PlainText);
    lbName->setGeometry(8, 28, 304, 17);
    lbName->setText(lbName->fontMetrics().elidedText(fileName, Qt::ElideMiddle, lbName->width()));
    lbName->setToolTip(fileName);
    pbDecoded = new QProgressBar(this);
    pbDecoded->setGeometry(8, 50, 304, 16);
    pbDecoded->setTextVisible(false);
    pbDecoded->setAccessibleName(Label1->text());
    pbDecoded->setRange(0, 0);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setGeometry(237, 73, 75, 25);
    // Enter must not end a load the user waits for; Esc and the button do.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &LoadProgress::reject);

    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, &LoadProgress::showProgress);
}

void LoadProgress::wait(DecoderJob *job, const QString &fileName, QWidget *over)
{
    // A job that is already done will send no finished signal to the loop set up below, which
    // would then wait forever.
    if (job->isFinished())
        return;
    InputHold hold;
    LoadProgress window(job, fileName, over);
    hold.allow(&window);
    QEventLoop loop;
    connect(job, &DecoderJob::finished, &loop, &QEventLoop::quit);
    // Tied to the window: when the loop ends first, the window is destroyed on return and the
    // pending shot never fires.
    QTimer::singleShot(showAfter, &window, [&window] { window.appear(); });
    loop.exec();
    window.m_poll->stop();
    window.hide();
}

void LoadProgress::appear()
{
    // The job may have ended after the shot was queued; the window then never shows.
    if (m_job->isFinished())
        return;
    showProgress();
    WindowPlacement::showActive(this);
    m_poll->start(100);
}

void LoadProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Made by now, not mapped yet.
    WindowPlacement::centreOver(this, m_over);
}

void LoadProgress::showProgress()
{
    const int done = m_job->progress();
    // A negative progress means unknown: a range of 0..0 turns the bar into a busy indicator.
    // Otherwise the value counts thousandths, so 250 fills a quarter.
    if (done < 0) {
        pbDecoded->setRange(0, 0);
        return;
    }
    pbDecoded->setRange(0, 1000);
    pbDecoded->setValue(done);
}

void LoadProgress::reject()
{
    // Never closes the dialog: the job's finished signal ends the wait's loop, and the wait then
    // hides the window.
    m_job->cancel();
}

void LoadProgress::closeEvent(QCloseEvent *event)
{
    // The close request is refused so that the window stays until the job has stopped.
    event->ignore();
    m_job->cancel();
}
