/*
 * Shows a modal progress window while a worker thread writes an evidence video through the loaded
 * module. The worker hands progress and its final result to the window only through queued calls,
 * and the window answers through the shared cancel flag, which the worker's progress callback
 * returns to the module. Run starts the thread, runs the window's event loop, and joins the thread
 * only after the loop has ended. The loop ends when Finished accepts the window; before a result
 * exists, every way of closing only asks the work to stop.
 */
#include "output/EvidenceExport.h"

#include "infra/DiagnosticLog.h"
#include "output/EvidenceModule.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "widgets/LoadText.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

namespace {

// The bar runs from 0 to this, so done = 0.4567 shows step 456; the worker posts only when the
// step changes, so there are at most about this many posts for one run.
constexpr int kBarSteps = 1000;

// Seconds on the steady clock, which does not jump when the wall clock is set; only differences
// from m_startedAt are used, so its epoch does not matter.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// What the worker and the window share: the worker reads the cancel, the window never reads the worker's state.
struct EvidenceProgressDialog::Shared {
    // Set by reject on the window's thread, read by the worker's progress callback after every
    // frame.
    std::atomic<bool> cancel{false};
    // Starts at -1 so that the first report, at step 0, is posted too.
    std::atomic<int> shownStep{-1};  // the bar's last step posted, so that not every frame posts
};

EvidenceProgressDialog::EvidenceProgressDialog(QWidget* owner, EvidenceRequest request)
    : QDialog(owner), m_shared(std::make_shared<Shared>()), m_request(std::move(request))
{
    setObjectName("EvidenceProgressDialog");
    setWindowTitle(LoadText(StringId::kEvidenceWindowTitle));
    setModal(true);
    m_text = new QLabel(LoadText(StringId::kEvidenceWriting), this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::number(kProgressBarId));
    m_bar->setRange(0, kBarSteps);
    m_bar->setValue(0);
    m_timeLeft = new QLabel(LoadText(StringId::kEvidenceEstimating), this);
    m_timeLeft->setObjectName(QString::number(kTimeLeftId));
    m_cancel = new QPushButton(LoadText(StringId::kCancelButton), this);
    m_cancel->setObjectName(QString::number(kCancelButtonId));
    // Keeps Cancel from becoming the default button, so that Enter does not cancel the work.
    m_cancel->setAutoDefault(false);
    // This reject only asks the work to stop until a result has arrived.
    connect(m_cancel, &QPushButton::clicked, this, &EvidenceProgressDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_timeLeft);
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 12);
    page->addWidget(m_text);
    page->addWidget(m_bar);
    page->addLayout(bottom);
    setMinimumWidth(420);
}

EvidenceProgressDialog::~EvidenceProgressDialog() = default;

QString EvidenceProgressDialog::TimeLeftText(double elapsed, double done)
{
    // Empty before 2% is done, before the first second, once all is done, and for NaN input, since
    // every comparison with NaN fails.
    if (!(done >= 0.02) || !(elapsed >= 1.0) || done >= 1.0)
        return {};
    // Rounded up to whole seconds: 30 s elapsed at done = 0.25 gives 30 × 0.75 / 0.25 = 90, shown
    // as "1:30"; 100 s at 0.02 gives 4900, shown as "1:21:40".
    const long long left = std::llround(std::ceil(elapsed * (1.0 - done) / done));
    const long long hours = left / 3600, minutes = left / 60 % 60, seconds = left % 60;
    QString text = hours ? QString("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar('0')).arg(seconds, 2, 10, QChar('0'))
                         : QString("%1:%2").arg(minutes).arg(seconds, 2, 10, QChar('0'));
    return QString::fromStdString(FormatString(StringId::kEvidenceTimeLeft, {text.toStdString()}));
}

Result EvidenceProgressDialog::Run(bool& cancelled)
{
    m_startedAt = Now();
    WriteLog("evidence video " + m_request.destination + " started", "EvidenceProgressDialog", "Run", kLogType,
             kLogLevelNormal);
    // The worker holds its own reference to the shared state, and it takes a copy of the request,
    // so neither depends on the window's members.
    std::shared_ptr<Shared> shared = m_shared;
    std::thread worker([this, shared, request = m_request] {
        const EvidenceProgress progress = [this, shared](double done) {
            // Truncated: done = 0.0019 and done = 0.0011 are both step 1, so only the first of
            // them posts.
            const int step = static_cast<int>(done * kBarSteps);
            if (shared->shownStep.exchange(step) != step)
                QMetaObject::invokeMethod(this, [this, done] { Progress(done); }, Qt::QueuedConnection);
            // False once Cancel has been asked for, which tells the module to stop.
            return !shared->cancel.load();
        };
        Result result = Result::Failure("the work stopped early");
        try {
            result = WriteEvidenceVideoThroughModule(request, progress);
        } catch (const std::exception& error) {  // out of memory, say: told as a failure, never a crash
            result = Result::Failure(error.what());
        }
        // The last thing the worker does: the window closes on it, and only then joins this thread.
        QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
    });
    // The queued Progress and Finished calls are delivered in this loop; it ends when Finished
    // accepts the window.
    exec();
    // The worker's last act is posting Finished, so by now it has only to return.
    worker.join();
    // Tells whether a stop was asked for, even if the work ended before it could stop.
    cancelled = m_shared->cancel.load();
    WriteLog("evidence video " + m_request.destination + (cancelled ? " cancelled" : " ended") +
                 (m_result && !*m_result ? ": " + m_result->Describe() : std::string()),
             "EvidenceProgressDialog", "Run", kLogType, kLogLevelNormal);
    // Finished sets m_result before it accepts the window, so the fallback failure stands only if
    // the loop ended without a result.
    return m_result.value_or(Result::Failure("the work stopped early"));
}

void EvidenceProgressDialog::Progress(double done)
{
    // Late reports are dropped once the work has ended or a stop was asked, so they cannot replace
    // the cancelling note.
    if (m_result || m_shared->cancel)
        return;
    // Clamped, so a done outside 0..1 still gives a step between 0 and 1000.
    m_bar->setValue(std::clamp(static_cast<int>(done * kBarSteps), 0, kBarSteps));
    const QString left = TimeLeftText(Now() - m_startedAt, done);
    // While TimeLeftText is empty, the estimating text, or the last estimate, stays.
    if (!left.isEmpty())
        m_timeLeft->setText(left);
}

void EvidenceProgressDialog::Finished(const Result& result)
{
    // Stored before the accept, so that Run and any later reject see that the work has ended.
    m_result = result;
    QDialog::accept();
}

void EvidenceProgressDialog::reject()
{
    // Until the work has ended, Cancel, Esc and the close box only ask it to stop; it ends soon after.
    if (m_result) {
        // Once the work has ended, closing is an ordinary reject.
        QDialog::reject();
        return;
    }
    // The worker sees this at its next progress report, and the module then stops; Finished
    // arrives after that.
    m_shared->cancel = true;
    // Disabled so that a second press does nothing more while the stop is under way.
    m_cancel->setEnabled(false);
    m_timeLeft->setText(LoadText(StringId::kEvidenceCancelling));
}
