#pragma once

#include "evidence/EvidenceVideo.h"
#include "infra/Result.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// The window an evidence video is written behind: how far it is, about how long it still takes, and Cancel
// (also Esc and the close box), which stops the work and leaves nothing behind. The work runs on a thread
// of its own; it reaches this window only through queued calls, and the window never waits for it.
class EvidenceProgressDialog final : public QDialog {
public:
    static constexpr int kProgressBarId = 2201;
    static constexpr int kTimeLeftId = 2202;
    static constexpr int kCancelButtonId = 2203;

    EvidenceProgressDialog(QWidget* owner, EvidenceRequest request);
    ~EvidenceProgressDialog() override;

    // Runs the export modally: its result once the work has ended. cancelled tells whether the user stopped it.
    Result Run(bool& cancelled);

    // "m:ss" (or "h:mm:ss") of the time left after `elapsed` seconds with `done` (0..1) of the work behind;
    // empty while too little is done to tell.
    static QString TimeLeftText(double elapsed, double done);

    void reject() override;

private:
    void Progress(double done);
    void Finished(const Result& result);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    EvidenceRequest m_request;
    std::optional<Result> m_result;
    QLabel* m_text;
    QProgressBar* m_bar;
    QLabel* m_timeLeft;
    QPushButton* m_cancel;
    double m_startedAt = 0;
};
