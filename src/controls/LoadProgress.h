#pragma once

#include <QDialog>

class DecoderJob;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The wait for a picture being decoded, with the program answering meanwhile. The
// event loop runs while the user's input to the program's windows is held off; a
// load still running after half a second shows this small window, with the file's
// name, how far the decoding has got, and a button (and Esc) that cancels it.
class LoadProgress : public QDialog
{
    Q_OBJECT
public:
    // How long a load runs before the window shows, in milliseconds (tests may
    // wait longer).
    static constexpr int DefaultShowAfter = 500;
    static void setShowAfter(int milliseconds);

    // Waits for `job` to end. `fileName` is what the window names; it is centred
    // over `over` when that is on the screen, on the screen otherwise.
    static void wait(DecoderJob *job, const QString &fileName, QWidget *over);

    QLabel *Label1;
    QLabel *lbName;
    QProgressBar *pbDecoded;
    QPushButton *btnCancel;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    LoadProgress(DecoderJob *job, const QString &fileName, QWidget *over);
    void appear();
    void showProgress();

    DecoderJob *m_job;
    QWidget *m_over;
    QTimer *m_poll;
};
