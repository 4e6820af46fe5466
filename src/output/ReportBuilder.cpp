/*
 * Builds the data for a printed report on the session's current recording. It captures stills of
 * the playing moment into a private temporary folder and takes a map picture. It then fills rows
 * of text about the recording, its position, the g-sensor and its incidents, along with a GPS
 * track, a marker and a g-sensor trace for drawing. Texts follow the current display units and
 * clock, and any missing value becomes the "not available" text. Hashing the source file may run
 * behind a busy note.
 */
#include "output/ReportBuilder.h"

#include "analysis/Incidents.h"
#include "infra/DisplayUnits.h"
#include "infra/DateTime.h"
#include "infra/Sha256.h"
#include "output/BusyDialog.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "output/SnapshotNames.h"
#include "recording/AVIFileLoader.h"
#include "session/PlaybackSession.h"
#include "widgets/LoadText.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A recording that is read quicker than this shows no busy note (no window flashing by).
constexpr int kBusyNoteQuietMs = 400;

// The still at path, or a null image; the file is removed either way.
QImage TakeStill(const QString& path)
{
    // A file that fails to load gives a null image, and the file is still removed.
    QImage still;
    if (QFile::exists(path)) {
        still.load(path);
        QFile::remove(path);
    }
    return still;
}

QString NotAvailable()
{
    return LoadText(StringId::kNotAvailable);
}

// "hh:mm:ss" of a number of seconds into a recording.
QString ElapsedText(int seconds)
{
    // Negative seconds count as 0; 3725 gives "01:02:05".
    seconds = std::max(0, seconds);
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

QString GText(const GSensorSample& g)
{
    return QString::asprintf("X= %.3f g, Y= %.3f g, Z= %.3f g", g.x, g.y, g.z);
}

DateTime SecondsAfter(const DateTime& start, double seconds)
{
    // An invalid start stays invalid, so texts made from it become "not available".
    if (!start.IsValid())
        return start;
    // Advances by whole seconds as fractions of a day: 90.7 s adds 90/86400.
    return {start.value + std::floor(seconds) / 86400.0, DateTime::Valid};
}

QString SizeText(const QImage& still)
{
    // Width and height with a multiplication sign, such as "1920×1080".
    return still.isNull() ? LoadText(StringId::kNotAvailable)
                          : QString::asprintf("%d\u00d7%d", still.width(), still.height());
}

bool HasFix(const GpsSample& sample)
{
    // A sample counts as a fix only when it is marked valid and both coordinates are finite.
    return sample.valid && std::isfinite(sample.latitude) && std::isfinite(sample.longitude);
}

// The sample of the greatest strength (length of the vector) and the time it plays at.
std::optional<std::pair<GSensorSample, double>> Peak(const RecordingItem& recording)
{
    std::optional<std::pair<GSensorSample, double>> peak;
    // Starts below any real strength, so the first finite sample wins. Ties keep the earlier
    // sample, NaN strengths are skipped, and with no samples the result is empty.
    double strongest = -1.0;
    for (std::size_t i = 0; i < recording.gSensorSamples.size(); ++i) {
        const GSensorSample& g = recording.gSensorSamples[i];
        const double strength = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
        if (!std::isfinite(strength) || strength <= strongest)
            continue;
        strongest = strength;
        // The sample's index stands in as its time when the list of times is shorter than the list
        // of samples.
        const double time = i < recording.gSensorTimes.size() ? recording.gSensorTimes[i] : double(i);
        peak = std::make_pair(g, time);
    }
    return peak;
}

// One row per incident, the first kMostIncidentRows of them, then how many more; a row saying so for none.
std::vector<ReportRow> IncidentRows(const RecordingItem& recording)
{
    const std::vector<Incident> incidents = FindIncidents(recording, CurrentIncidentSensitivity());
    // No incidents gives one row with an empty label.
    if (incidents.empty())
        return {{QString(), LoadText(StringId::kReportNoIncidents)}};
    std::vector<ReportRow> rows;
    for (const Incident& incident : incidents) {
        // With N the row limit and M incidents, the row after the first N says that M − N more
        // exist out of M.
        if (rows.size() == ReportData::kMostIncidentRows) {
            const std::size_t more = incidents.size() - rows.size();
            rows.push_back({QString(), LoadText(StringId::kReportMoreIncidents).arg(more).arg(incidents.size())});
            break;
        }
        const bool impact = incident.kind == IncidentKind::Impact;
        // An impact shows its strength in g; hard braking shows a speed per second in the display
        // speed unit.
        const QString strength =
            impact ? QString::asprintf("%.1f g", incident.strength)
                   : QString::fromStdString(SpeedWithUnit(incident.strength, CurrentDisplayUnits().speed)) + "/s";
        // Whole seconds into the recording, followed by the camera time of that moment.
        rows.push_back({ElapsedText(static_cast<int>(incident.time)),
                        LoadText(impact ? StringId::kIncidentImpact : StringId::kIncidentHardBraking) + "  " +
                            strength + "  (" +
                            ReportCameraTimeText(SecondsAfter(recording.startTime, incident.time)) + ")"});
    }
    return rows;
}

}  // namespace

QString ReportTimeText(const DateTime& time)
{
    if (!time.IsValid())
        return NotAvailable();
    const DateTime::Fields f = time.ToFields();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

QString ReportCameraTimeText(const DateTime& cameraTime)
{
    if (!cameraTime.IsValid())
        return NotAvailable();
    // Shown in the current display zone, or in camera time when no zone is set.
    return QString::fromStdString(ShownTimeText(ShowCameraTime(cameraTime, CurrentDisplayUnits())));
}

QString ReportClockText()
{
    const DisplayUnits units = CurrentDisplayUnits();
    // The zone's name, or the short camera-clock label when no zone is set.
    return units.zone ? QString::fromStdString(units.zone->Name()) : LoadText(StringId::kCameraClockShort);
}

QString ReportSpeedText(double kilometresPerHour)
{
    // Negative or non-finite speeds give "not available".
    if (!std::isfinite(kilometresPerHour) || kilometresPerHour < 0)
        return NotAvailable();
    return QString::fromStdString(SpeedWithUnit(kilometresPerHour, CurrentDisplayUnits().speed));
}

// The recording's SHA-256, so that the printed page names exactly the file it describes (as the manifest of
// an export does).
FileHasher HasherBehindBusyNote(QWidget* owner)
{
    // Each call hashes the file behind a busy note that stays hidden for reads shorter than
    // kBusyNoteQuietMs; the digest is copied out whether or not the hash succeeded, so callers
    // must check the returned bool.
    return [owner](const std::string& path, std::string& digest) {
        std::string read;
        const Result hashed = RunBehindBusyDialog(
            owner, LoadText(StringId::kReportHashing),
            [&] { return Sha256OfFile(path, read); },
            kBusyNoteQuietMs);
        digest = read;
        return hashed.Ok();
    };
}

static QString FileDigestText(const std::string& path, const FileHasher& hashFile)
{
    std::string digest;
    // Without a hasher, the file is hashed in place with no busy note; a failure gives "not
    // available".
    const bool read = hashFile ? hashFile(path, digest) : Sha256OfFile(path, digest).Ok();
    return read ? QString::fromStdString(digest) : NotAvailable();
}

void FillReportTexts(ReportData& report, const RecordingItem* recording, double position, const FileHasher& hashFile)
{
    // position is a fraction of the length: 0.25 of a 600 s recording is t = 150 s.
    const double t = recording ? position * recording->duration : 0.0;
    const std::optional<GSensorSample> g = recording ? GetGSensorSampleAt(*recording, t) : std::nullopt;
    std::optional<GpsSample> p = recording ? GetGpsSampleAt(*recording, t) : std::nullopt;
    // A sample without a fix holds no position of this moment.
    if (p && !HasFix(*p))
        p.reset();
    const DateTime start = recording ? recording->startTime : DateTime{};
    const QString moment = ReportCameraTimeText(SecondsAfter(start, t));
    const QString fileName = recording ? QString::fromStdString(recording->fileName) : NotAvailable();

    report.m_channelCount = recording ? recording->channelCount : 0;
    report.m_sourcePath = recording ? recording->path : std::string();
    report.m_documentTitle = QString::fromStdString(
        FormatString(StringId::kReportDocumentTitle, {fileName.toStdString(), moment.toStdString()}));
    // Reads the sizes of the stills already in report, so BuildReportData captures them before it
    // fills the texts.
    const QString cameras =
        !recording ? NotAvailable()
        : recording->channelCount > 1
            ? LoadText(StringId::kReportTwoCameras).arg(SizeText(report.m_track1Image), SizeText(report.m_track2Image))
            : LoadText(StringId::kReportOneCamera).arg(SizeText(report.m_track1Image));
    report.m_recordingRows = {
        {LoadText(StringId::kReportFile), fileName},
        {LoadText(StringId::kReportSourceSha256), recording ? FileDigestText(recording->path, hashFile) : NotAvailable()},
        {LoadText(StringId::kReportKind),
         recording ? QString::fromStdString(GetRecordingTypeLabel(recording->type)) : NotAvailable()},
        {LoadText(StringId::kReportStart), ReportCameraTimeText(start)},
        {LoadText(StringId::kReportLength), recording ? ElapsedText(recording->duration) : NotAvailable()},
        {LoadText(StringId::kReportTime), moment},
        {LoadText(StringId::kReportMomentInRecording),
         recording ? ElapsedText(static_cast<int>(t)) + " / " + ElapsedText(recording->duration) : NotAvailable()},
        {LoadText(StringId::kReportCameras), cameras},
        {LoadText(StringId::kTimeZoneLabel), ReportClockText()},
    };
    report.m_positionRows = {
        {LoadText(StringId::kReportTime), moment},
        {LoadText(StringId::kReportLatitude), p ? QString::asprintf("%.6f", p->latitude) : NotAvailable()},
        {LoadText(StringId::kReportLongitude), p ? QString::asprintf("%.6f", p->longitude) : NotAvailable()},
        {LoadText(StringId::kReportSpeed), p ? ReportSpeedText(p->speed) : NotAvailable()},
    };
    const auto peak = recording ? Peak(*recording) : std::nullopt;
    report.m_gSensorRows = {
        {LoadText(StringId::kReportAtTheMoment), g ? GText(*g) : NotAvailable()},
        {LoadText(StringId::kReportPeak),
         peak ? GText(peak->first) + " (" + ElapsedText(static_cast<int>(peak->second)) + ", " +
                    ReportCameraTimeText(SecondsAfter(start, peak->second)) + ")"
              : NotAvailable()},
    };

    // With no recording the list stays empty, without the no-incidents row.
    report.m_incidentRows = recording ? IncidentRows(*recording) : std::vector<ReportRow>{};

    // Cleared so that a report filled earlier keeps none of its old drawing data.
    report.m_track.clear();
    report.m_marker.reset();
    report.m_gSensorTrace.clear();
    report.m_durationSeconds = recording ? recording->duration : 0;
    report.m_momentSeconds = t;
    report.m_peakSeconds = peak ? std::optional<double>(peak->second) : std::nullopt;
    // With no recording, the drawing data stays empty.
    if (!recording)
        return;
    for (std::size_t i = 0; i < recording->gSensorSamples.size(); ++i) {
        const GSensorSample& s = recording->gSensorSamples[i];
        // The same index fallback as in Peak, so the trace and the peak share one time base.
        const double time = i < recording->gSensorTimes.size() ? recording->gSensorTimes[i] : double(i);
        report.m_gSensorTrace.push_back({time, s.x, s.y, s.z});
    }
    // Each run of fixes becomes its own polyline of (longitude, latitude) points: fix, fix, no
    // fix, fix gives two lines of 2 and 1 points.
    bool inGap = true;
    for (const GpsSample& sample : recording->gpsSamples) {
        if (!HasFix(sample)) {
            inGap = true;
            continue;
        }
        if (inGap)
            report.m_track.emplace_back();
        inGap = false;
        report.m_track.back().emplace_back(sample.longitude, sample.latitude);
    }
    // The marker is set only when the sample at the moment has a fix.
    if (p)
        report.m_marker = QPointF(p->longitude, p->latitude);
}

ReportData BuildReportData(PlaybackSession& session, const ReportSources& sources)
{
    ReportData report;
    const RecordingItem* recording = session.GetCurrentRecording();
    if (recording && sources.captureSnapshot) {
        // A folder of our own: the temporary folder is shared with every other user of the machine.
        QTemporaryDir folder;
        if (folder.isValid()) {
            // The capture is given "<name>.png"; a recording with more than one channel is read
            // back as its "(Track1)" and "(Track2)" files, and a single channel as that name
            // itself.
            const QString name = folder.path() + "/tempVideoSnapshotFile" +
                                 QString::fromStdString(tessaro::SnapshotTimeStamp(tessaro::LocalMomentNow()));
            sources.captureSnapshot((name + ".png").toStdString());
            if (recording->channelCount > 1) {
                report.m_track1Image = TakeStill(name + "(Track1).png");
                report.m_track2Image = TakeStill(name + "(Track2).png");
            } else {
                report.m_track1Image = TakeStill(name + ".png");
            }
        }
    }
    // The map picture is taken only when there is a recording and a source for it.
    if (recording && sources.mapPicture)
        report.m_mapImage = sources.mapPicture();
    // Filled after the stills, so that the cameras row can give their sizes.
    FillReportTexts(report, recording, session.position, sources.hashFile);
    return report;
}
