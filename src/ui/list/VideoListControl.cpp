/*
 * Shows the session's recordings in a skinned table under a title and four filter buttons, and
 * starts playback of a double-clicked row. update() runs on the dispatch thread: it copies the
 * rows or the played number there and hands them through OnUiThread to the user-interface thread,
 * where every other method runs. Rows live in m_allItems and are split by type. Each fill of the
 * table takes ShownRows of the active filter, narrowed by the incidents-only switch. An
 * IncidentSurvey polled by m_surveyPoll fills m_incidents, and a TripReading checked against
 * m_tripGeneration groups the rows into trips, which PublishTrips hands to TripTracks.
 */
#include "ui/list/VideoListControl.h"

#include "infra/DiagnosticLog.h"
#include "infra/DisplayUnits.h"
#include "infra/MenuTable.h"
#include "ui/TrackExportAction.h"
#include "infra/StringIds.h"
#include "infra/StringTable.h"
#include "widgets/CMyBitmapButton.h"
#include "widgets/IncidentColours.h"
#include "widgets/LoadText.h"
#include "widgets/CSkinHeaderCtrl.h"
#include "widgets/CSkinListCtrl.h"
#include "widgets/ResourceManager.h"
#include "widgets/SkinIds.h"
#include "widgets/SkinFont.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Source name given to WriteLog with each entry from this pane.
constexpr const char* kClass = "VideoListControl";
// How often the table takes what the incident search has found meanwhile.
constexpr int kSurveyPollMs = 250;
// Painted by paintEvent over the whole pane, behind the header bitmap and the child widgets.
const QColor kGround(51, 51, 51);
// Text colour of the title label, set through its palette in the constructor.
const QColor kCaptionColour(200, 200, 200);

// Four skin picture ids, in the order Load passes them to LoadBitmaps.
struct Bitmaps {
    quint16 normal, selected, focus, disabled;
};

// The pictures of each filter button: while it is the active filter, otherwise, and before the first list.
struct ButtonLook {
    Bitmaps active, otherwise, initial;
};
using namespace SkinId;
// Indexed by the Filter value (All, EventOnly, AlwaysOnly, ParkingOnly), as the constructor and
// ShowActiveFilter index it with f. All's initial look uses its active picture in every state, the
// disabled one included.
constexpr std::array<ButtonLook, 4> kButtonLooks = {{
    {{kFilterAllActive, kFilterAllActive, kFilterAllActive, kFilterAllDisabled},
     {kFilterAllNormal, kFilterAllNormal, kFilterAllNormal, kFilterAllDisabled},
     {kFilterAllActive, kFilterAllActive, kFilterAllActive, kFilterAllActive}},
    {{kFilterEventActive, kFilterEventActive, kFilterEventActive, kFilterEventDisabled},
     {kFilterEventNormal, kFilterEventNormal, kFilterEventNormal, kFilterEventDisabled},
     {kFilterEventNormal, kFilterEventNormal, kFilterEventNormal, kFilterEventDisabled}},
    // Before the first list Always has always borrowed Event's pressed and focus pictures; it is disabled
    // then, so only its own disabled picture shows.
    {{kFilterAlwaysActive, kFilterAlwaysActive, kFilterAlwaysActive, kFilterAlwaysDisabled},
     {kFilterAlwaysNormal, kFilterAlwaysNormal, kFilterAlwaysNormal, kFilterAlwaysDisabled},
     {kFilterAlwaysNormal, kFilterEventNormal, kFilterEventNormal, kFilterAlwaysDisabled}},
    {{kFilterParkingActive, kFilterParkingActive, kFilterParkingActive, kFilterParkingDisabled},
     {kFilterParkingNormal, kFilterParkingNormal, kFilterParkingNormal, kFilterParkingDisabled},
     {kFilterParkingNormal, kFilterParkingNormal, kFilterParkingNormal, kFilterParkingDisabled}},
}};
// Left edge of each filter button, in the same Filter order, placed by resizeEvent. Each button is
// 43 wide, so 85 + 43 = 128 leaves a 5-pixel gap before the next one at 133.
constexpr int kButtonX[4] = {85, 133, 181, 229};

// The buttons carry words: the Korean interface takes their Korean pictures, this far above the English.
constexpr quint16 kKoreanPictures = 1000;

// Adds the language shift to all four ids. For example, a normal picture N is loaded as N + 1000
// under the Korean interface, and as N otherwise.
void Load(CMyBitmapButton* button, const Bitmaps& bitmaps)
{
    const quint16 shift = CurrentLanguage() == Language::Korean ? kKoreanPictures : 0;
    button->LoadBitmaps(bitmaps.normal + shift, bitmaps.selected + shift, bitmaps.focus + shift,
                        bitmaps.disabled + shift);
}

// Looks a string id up in the string table and converts it to a QString.
QString Text(int stringId)
{
    return QString::fromStdString(LoadString(stringId));
}

// Rounds to whole seconds and writes h:mm:ss, with the hours unpadded and never wrapped. For
// example, 3725.6 rounds to 3726, which gives "1:02:06"; 90000 gives "25:00:00".
QString Length(double seconds)
{
    const long long whole = std::llround(seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Builds the title, the table and the buttons first, and subscribes to the session last, so that
// update() can only arrive once every widget exists.
VideoListControl::VideoListControl(QWidget* parent, PlaybackSession& session)
    : QWidget(parent), m_session(session), m_list(new CSkinListCtrl(this)), m_title(new QLabel(LoadText(StringId::kVideoListTitle), this))
{
    setObjectName(QStringLiteral("VideoListControl"));
    setAutoFillBackground(false);

    m_title->setFont(SkinFont(QStringLiteral("MS Sans Serif"), 13, QFont::DemiBold));
    QPalette caption = m_title->palette();
    caption.setColor(QPalette::WindowText, kCaptionColour);
    m_title->setPalette(caption);
    m_title->setAttribute(Qt::WA_TranslucentBackground);

    // The object name carries the control id ("list" followed by kListId), in the same way as the
    // buttons' names.
    m_list->setObjectName(QStringLiteral("list%1").arg(kListId));
    // The rows are in the face and size of the program's other texts (menus, dialogs); the columns are
    // laid out to hold them whole.
    m_list->setFont(QApplication::font());
    m_list->setColumnCount(kColumnCount);
    // Needs the column count set just before, because it sets the header's text and tips column by
    // column.
    SetHeaderLabels();
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->Header()->setSectionsMovable(true);
    // Fixed sections: the column widths come only from LayoutColumns, never from the user
    // dragging.
    m_list->Header()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->Header()->setSectionsClickable(true);
    m_list->Header()->setStretchLastSection(false);
    m_list->Header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->Header()->setSortIndicatorShown(true);
    m_list->Header()->setSortIndicator(-1, Qt::AscendingOrder);  // no arrow before the first sort
    m_list->Init();
    m_list->m_currentNumber = 0;

    m_allButton = new CMyBitmapButton(this);
    m_eventButton = new CMyBitmapButton(this);
    m_alwaysButton = new CMyBitmapButton(this);
    m_parkingButton = new CMyBitmapButton(this);
    // Control ids in Filter order, so that buttonIds[f] names the button FilterButton(f) returns.
    const int buttonIds[4] = {kAllButtonId, kEventButtonId, kAlwaysButtonId, kParkingButtonId};
    // The loop relies on All through ParkingOnly being consecutive values, used as indexes into
    // kButtonLooks, buttonIds and kButtonX.
    for (int f = All; f <= ParkingOnly; ++f) {
        CMyBitmapButton* button = FilterButton(Filter(f));
        button->setObjectName(QStringLiteral("button%1").arg(buttonIds[f]));
        button->setCheckable(true);
        Load(button, kButtonLooks[f].initial);
        // Disabled until a list arrives; EnableFilterButtons then enables each button only if its
        // kind has rows.
        button->setEnabled(false);
        connect(button, &QAbstractButton::clicked, this, [this, f] { FilterBy(Filter(f)); });
        // Its key presses go through eventFilter, which consumes them all.
        button->installEventFilter(this);
    }
    // Drawn by paintEvent across the top 33 pixels; a null pixmap is skipped there.
    m_headerBitmap = ResourceManager::GetInstance()->LoadBitmap(SkinId::kPaneHeader);

    // A click on a header sorts the session itself, not just the view (see OnHeaderClicked).
    connect(m_list->Header(), &QHeaderView::sectionClicked, this, &VideoListControl::OnHeaderClicked);
    connect(m_list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) {
                // The reason line under an unreadable row belongs to that row.
                OnNMDblclkVideolist(index.parent().isValid() ? index.parent().row() : index.row());
            });
    // Sets the table's m_clicked flag on every press; ShowPlayed clears it again.
    connect(m_list, &QAbstractItemView::pressed, this, [this] { m_list->m_clicked = true; });
    // Empty space in the table is not an item: a double-click there reaches OnNMDblclkVideolist as -1.
    m_list->viewport()->installEventFilter(this);
    // The table is filtered as well as its viewport, so that key presses on either are consumed.
    m_list->installEventFilter(this);
    // Scrolling with the skinned scroll bar is working in the table too.
    m_list->ScrollBar()->installEventFilter(this);

    // The timer is started by StartIncidentSurvey and stopped by StopIncidentSurvey, including
    // when TakeIncidents sees the survey finished.
    m_surveyPoll.setInterval(kSurveyPollMs);
    connect(&m_surveyPoll, &QTimer::timeout, this, &VideoListControl::TakeIncidents);

    resize(sizeHint());
    // Assigned last on purpose; from here on, update() may be called on the dispatch thread.
    m_listening = {session, *this};
}

// Stops the session's messages first, then the survey and its timer, then the trip reading, whose
// destructor cancels the reading and joins its thread.
VideoListControl::~VideoListControl()
{
    // The subscription goes first: after it no update() runs. The pane owns no recording.
    m_listening.Reset();
    StopIncidentSurvey();
    m_tripReading.reset();
}

// Returns null only for a value outside the four filters.
CMyBitmapButton* VideoListControl::FilterButton(Filter filter) const
{
    switch (filter) {
    case All: return m_allButton;
    case EventOnly: return m_eventButton;
    case AlwaysOnly: return m_alwaysButton;
    case ParkingOnly: return m_parkingButton;
    }
    return nullptr;
}

// Splits visibleWidth across the columns in three ways. With no needs, each column takes its share
// of the width. When the needs fit, each column gets its need plus its share of the surplus.
// Otherwise every column shrinks in proportion to its need. For example, needs {40, 80, 60, 80}
// (260) in 360 give 40+15, 80+30 and 60+25, that is 55, 110 and 85, and the last column takes 360
// - 250 = 110.
std::vector<int> VideoListControl::ColumnWidths(int visibleWidth, const std::array<int, kColumnCount>& needed)
{
    // Shares in hundredths: number, date, time, type.
    constexpr std::array<int, kColumnCount> kShares = {15, 30, 25, 30};
    constexpr int kAllShares = 100;
    int neededTotal = 0;
    for (int need : needed)
        neededTotal += need;
    std::vector<int> widths(kColumnCount);
    int given = 0;
    // Every column but the last is computed here; stopping one early leaves the last column to
    // absorb the integer rounding.
    for (std::size_t column = 0; column + 1 < kColumnCount; ++column) {
        if (neededTotal == 0)
            widths[column] = visibleWidth * kShares[column] / kAllShares;
        else if (neededTotal <= visibleWidth)
            widths[column] = needed[column] + (visibleWidth - neededTotal) * kShares[column] / kAllShares;
        else
            widths[column] = needed[column] * visibleWidth / neededTotal;  // each gives up its part
        given += widths[column];
    }
    // The last column takes what rounding left, so that the columns end at the scroll bar.
    widths.back() = std::max(0, visibleWidth - given);
    return widths;
}

// Each column needs the wider of its widest possible cell plus the cell margins, and its header
// title plus the header padding and sort arrow.
std::array<int, VideoListControl::kColumnCount> VideoListControl::NeededColumnWidths() const
{
    // The delegate leaves a margin either side of a cell's text; the header 2, and its arrow.
    constexpr int kCellPadding = 2 * CSkinListCtrl::kCellMargin;
    constexpr int kHeaderPadding = 4 + CSkinHeaderCtrl::kArrowWidth;
    const QFontMetrics rows(m_list->font());
    const QFontMetrics header(m_list->Header()->font());
    // The type column must hold the widest of the unreadable label and the four type labels.
    QStringList types = {Text(StringId::kUnreadableLabel)};
    for (int type : {Event, Always, Parking, ParkingMotion})
        types.push_back(QString::fromStdString(GetRecordingTypeLabel(type)));
    int typeWidth = 0;
    for (const QString& type : types)
        typeWidth = std::max(typeWidth, rows.horizontalAdvance(type));
    // A number of up to four digits, or up to three after an incident's dot.
    const int numberWidth = std::max(rows.horizontalAdvance(QStringLiteral("0000")),
                                     CSkinListCtrl::kDotSize + CSkinListCtrl::kCellMargin +
                                         rows.horizontalAdvance(QStringLiteral("000")));
    const std::array<int, kColumnCount> cells = {numberWidth,
                                                 rows.horizontalAdvance(QStringLiteral("0000-00-00")),
                                                 rows.horizontalAdvance(QStringLiteral("00:00:00")), typeWidth};
    std::array<int, kColumnCount> needed{};
    // Columns 0 and 2 are measured by their base labels, not by the shown text, which may carry
    // the incidents-only check or a zone name.
    for (int column = 0; column < kColumnCount; ++column) {
        // The zone after "Time" may be cut short in a narrow list (its tip names it), and so may the check
        // before "Index" (its tip tells it): the dates and times themselves must stay whole.
        const QString text = column == 2   ? Text(StringId::kTimeColumn)
                             : column == 0 ? Text(StringId::kIndexColumn)
                                           : m_list->headerItem()->text(column);
        const int title = header.horizontalAdvance(text) + kHeaderPadding;
        needed[std::size_t(column)] = std::max(cells[std::size_t(column)] + kCellPadding, title);
    }
    return needed;
}

// Called on resize, after header labels change and after the incidents-only switch, since each of
// these changes the widths needed or available.
void VideoListControl::LayoutColumns()
{
    const std::vector<int> widths = ColumnWidths(VisibleTableWidth(width()), NeededColumnWidths());
    for (int column = 0; column < kColumnCount; ++column)
        m_list->setColumnWidth(column, widths[std::size_t(column)]);
}

// Copies each recording's shown values, with the date and time texts at the current display units,
// into Rows that keep no reference to the items. Called by update() on the dispatch thread and by
// OnHeaderClicked.
std::vector<VideoListControl::Row> VideoListControl::ReadSessionRows() const
{
    std::vector<Row> rows;
    m_session.VisitRecordings([&rows](const RecordingItem& item) {
        const ShownStart start = GetShownStart(item.startTime, CurrentDisplayUnits());
        rows.push_back({item.number, start.dateText, start.timeText, item.type, item.fileName, item.path,
                        GetUnreadableText(item), item.startTime});
    });
    return rows;
}

// For a zone named like "America/New_York", section('/', -1) takes "New_York" and the underscores
// become spaces, which gives a column titled "<Time> (New York)".
void VideoListControl::SetHeaderLabels()
{
    // With a zone chosen the time column names it by its place ("New York"), short enough to leave the
    // date whole; the header's tip gives the zone's full name. The camera's clock is the list's usual one.
    const DisplayUnits units = CurrentDisplayUnits();
    QString time = Text(StringId::kTimeColumn);
    QString zone;
    if (units.zone) {
        zone = QString::fromStdString(units.zone->Name());
        time += QStringLiteral(" (%1)").arg(zone.section('/', -1).replace('_', ' '));
    }
    m_list->setHeaderLabels({Text(StringId::kIndexColumn), Text(StringId::kDateColumn), time,
                             Text(StringId::kTypeColumn)});
    // The tip is empty when no zone is chosen, which leaves the time column without a tip.
    m_list->headerItem()->setToolTip(2, zone);
    // Must come after setHeaderLabels, which would otherwise overwrite the incident column's label
    // and tip.
    SetIncidentHeader();
}

// Rewrites the stored date and time texts in all four row vectors. When grouped, it refills the
// whole table, because the trip rows carry times too. In the flat list, it patches the existing
// items instead, so the scroll position and selection stay.
void VideoListControl::ShowTimesOnCurrentClock()
{
    const DisplayUnits units = CurrentDisplayUnits();
    for (std::vector<Row>* rows : {&m_allItems, &m_eventItems, &m_alwaysItems, &m_parkingItems}) {
        for (Row& row : *rows) {
            const ShownStart start = GetShownStart(row.startTime, units);
            row.dateText = start.dateText;
            row.timeText = start.timeText;
        }
    }
    if (m_tripsShown) {
        FillTable(ShownRows(m_activeFilter));
        m_currentRow = RowOfNumber(m_currentNumber, m_activeFilter);
    }
    // Runs only for the flat list. Reason lines are children, not top-level items, so only rows
    // that carry a number in column 0 are visited.
    for (int i = 0; i < m_list->topLevelItemCount() && !m_tripsShown; ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const int number = item->text(0).toInt();
        const auto row = std::find_if(m_allItems.begin(), m_allItems.end(),
                                      [number](const Row& r) { return r.number == number; });
        if (row == m_allItems.end())
            continue;
        item->setText(1, QString::fromStdString(row->dateText));
        item->setText(2, QString::fromStdString(row->timeText));
    }
    SetHeaderLabels();
    LayoutColumns();
}

// Only the messages below are handled; the rest are ignored.
void VideoListControl::update(int32_t message, MessageParam*)
{
    switch (message) {
    case VIDEO_FILES_OPENED:
        // The rows are read here, on the dispatch thread; only the copies cross to the
        // user-interface thread.
        OnUiThread(this, [this, rows = ReadSessionRows()]() mutable { RefreshFromSession(std::move(rows)); });
        break;
    case VIDEO_PLAY:
    case VIDEO_STOP:
    case VIDEO_PREVIOUS:
    case VIDEO_NEXT:
    case NEW_VIDEO_PLAY:
    case TRIP_HANDOVER:
        // A list of only unreadable recordings has none playing.
        OnUiThread(this, [this, number = m_session.GetCurrentRecording() ? m_session.currentIndex + 1 : -1] {
            ShowPlayed(number);
        });
        break;
    case VIDEO_FILE_NOT_FOUND:
        // The session is emptied at once on the dispatch thread; the table follows later on the
        // user-interface thread.
        m_session.ClearRecordings();
        OnUiThread(this, [this] { Empty(); });
        break;
    default:
        break;
    }
}

// Copies each row into its kind's vector, keeping the order. A type outside the four shown here
// appears only under All. m_allItems takes the moved rows last.
void VideoListControl::SplitByType(std::vector<Row> rows)
{
    m_eventItems.clear();
    m_alwaysItems.clear();
    m_parkingItems.clear();
    for (const Row& row : rows) {
        if (row.type == Event)
            m_eventItems.push_back(row);
        else if (row.type == Always)
            m_alwaysItems.push_back(row);
        else if (row.type == Parking || row.type == ParkingMotion)
            m_parkingItems.push_back(row);
    }
    m_allItems = std::move(rows);
}

// Empty when nothing was found. An impact of strength 2.34 reads "2.3 g"; a hard brake is
// converted from km/h/s first.
QString VideoListControl::IncidentText(const RecordingIncidents& found)
{
    if (!found.strongest)
        return {};
    const Incident& incident = *found.strongest;
    // Both kinds in g: a hard brake by its deceleration, so that the column reads one way.
    const double g = incident.kind == IncidentKind::Impact ? incident.strength : KmhPerSecondInG(incident.strength);
    return QString::asprintf("%.1f g", g);
}

// Shows nothing for unreadable rows or rows the survey has not reached, only a tip for recordings
// it could not read, and nothing when none was found. Otherwise it puts the kind's colour dot in
// the incident column and a tip with the kind, strength, time and count. The time is whole
// seconds, clamped at 0: 75.9 becomes 75, shown as "00:01:15".
void VideoListControl::ShowIncident(QTreeWidgetItem* item, const Row& row) const
{
    const auto found = m_incidents.find(row.path);
    if (!row.unreadable.empty() || found == m_incidents.end())
        return;  // not known yet
    const RecordingIncidents& incidents = found->second;
    if (!incidents.read) {
        item->setToolTip(kIncidentColumnIndex, Text(StringId::kIncidentUnreadTip));
        return;
    }
    if (!incidents.strongest)
        return;
    const Incident& strongest = *incidents.strongest;
    const bool impact = strongest.kind == IncidentKind::Impact;
    item->setData(kIncidentColumnIndex, CSkinListCtrl::kDotColourRole, IncidentColour(strongest.kind));
    const int seconds = std::max(0, int(strongest.time));
    // A hard brake shows its km/h/s with the g figure in brackets; an impact shows only g.
    const QString strength = impact ? IncidentText(incidents)
                                    : QString::asprintf("%.1f km/h/s (", strongest.strength) + IncidentText(incidents) + ")";
    item->setToolTip(kIncidentColumnIndex,
                     Text(StringId::kIncidentTip)
                         .arg(Text(impact ? StringId::kIncidentImpact : StringId::kIncidentHardBraking), strength,
                              QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60))
                         .arg(incidents.count));
}

// Rows the survey has not reached yet count as having no incident.
bool VideoListControl::HasIncident(const Row& row) const
{
    const auto found = m_incidents.find(row.path);
    return found != m_incidents.end() && found->second.strongest;
}

// Returns a copy, so that the incidents-only switch can drop rows without touching the stored
// vectors. Early in a survey, few rows pass until TakeIncidents refills the table.
std::vector<VideoListControl::Row> VideoListControl::ShownRows(Filter filter) const
{
    std::vector<Row> rows = RowsOf(filter);
    if (m_incidentsOnly)
        std::erase_if(rows, [this](const Row& row) { return !HasIncident(row); });
    return rows;
}

void VideoListControl::SetIncidentHeader()
{
    // The header says when the switch hides recordings, with a tip that tells how to see them all.
    const QString label = Text(StringId::kIndexColumn);
    m_list->headerItem()->setText(kIncidentColumnIndex, m_incidentsOnly ? QStringLiteral("\u2713 ") + label : label);
    m_list->headerItem()->setToolTip(kIncidentColumnIndex, m_incidentsOnly ? Text(StringId::kIncidentsOnlyTip) : QString());
}

// The header label gains or loses its check mark, so the column widths are laid out again before
// the table is refilled.
void VideoListControl::SetIncidentsOnly(bool only)
{
    if (only == m_incidentsOnly)
        return;
    m_incidentsOnly = only;
    SetIncidentHeader();
    LayoutColumns();
    FilterBy(m_activeFilter);
}

// Surveys only readable rows that have no result yet. After RefreshFromSession clears m_incidents,
// that means every readable row. With nothing to survey, the timer is not started.
void VideoListControl::StartIncidentSurvey()
{
    StopIncidentSurvey();
    std::vector<std::string> paths;
    for (const Row& row : m_allItems)
        if (row.unreadable.empty() && !m_incidents.count(row.path))
            paths.push_back(row.path);
    if (paths.empty())
        return;
    m_survey = std::make_unique<IncidentSurvey>(std::move(paths), CurrentIncidentSensitivity());
    m_surveyPoll.start();
}

// The timer stops before the survey goes; TakeIncidents also returns early without a survey.
void VideoListControl::StopIncidentSurvey()
{
    m_surveyPoll.stop();
    m_survey.reset();
}

void VideoListControl::TakeIncidents()
{
    if (!m_survey)
        return;
    const bool finished = m_survey->IsFinished();  // read first: results taken after it are all there are
    std::vector<RecordingIncidents> found = m_survey->TakeNew();
    if (finished)
        StopIncidentSurvey();
    if (found.empty())
        return;
    // A refill is needed only when incidents-only is on and a newly found recording has an
    // incident, because it then joins the shown rows. Otherwise the dots and tips are updated in
    // place.
    bool listChanges = false;
    for (RecordingIncidents& incidents : found) {
        listChanges = listChanges || (m_incidentsOnly && incidents.strongest);
        // The key is copied first, because incidents is moved into the map in the same statement.
        std::string path = incidents.path;
        m_incidents[std::move(path)] = std::move(incidents);
    }
    if (listChanges) {
        RefillTable();
        return;
    }
    // Matches items to rows by the number in column 0. Members of open trips are top-level items
    // too, so they are updated here.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const int number = item->text(0).toInt();
        const auto row = std::find_if(m_allItems.begin(), m_allItems.end(),
                                      [number](const Row& r) { return r.number == number; });
        if (row != m_allItems.end())
            ShowIncident(item, *row);
    }
}

// After a new list: every row shows under All, the first number is marked as played until
// ShowPlayed says otherwise, and the survey starts after the table is filled.
void VideoListControl::RefreshFromSession(std::vector<Row> rows)
{
    SplitByType(std::move(rows));
    m_incidents.clear();
    // ReadTrips advances the generation, so a result of any earlier reading is dropped when it
    // arrives.
    if (m_tripsShown)
        ReadTrips();
    m_list->m_currentNumber = 1;
    FillTable(ShownRows(All));
    m_currentNumber = 1;
    m_currentRow = RowOfNumber(1, All);
    EnableFilterButtons();
    // The session's filter stays as it is; the table shows every recording again.
    ShowActiveFilter(All);
    // The table is filled; reading every recording for its incidents goes on behind it.
    StartIncidentSurvey();
}

// Builds every item before adding them in one call; the spans and expansion are set afterwards,
// since they take effect only on items already in the table.
void VideoListControl::FillTable(const std::vector<Row>& rows)
{
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(int(rows.size()));
    if (m_tripsShown) {
        AddTripItems(rows, items);
    } else {
        for (const Row& row : rows)
            items.push_back(MakeRowItem(row));
    }
    m_list->addTopLevelItems(items);
    // The lines under a row (an unreadable recording's reason, a trip's figures) span the columns: the
    // columns are too narrow for them. Spanning takes the rows in the table.
    for (QTreeWidgetItem* item : items) {
        // The only one-column top-level item is the "reading trips" note.
        if (item->columnCount() == 1)  // a note over the whole row
            item->setFirstColumnSpanned(true);
        for (int child = 0; child < item->childCount(); ++child)
            item->child(child)->setFirstColumnSpanned(true);
        // Kept expanded, so that reason lines and trip figures always show under their rows.
        if (item->childCount() > 0)
            item->setExpanded(true);
    }
}

// An unreadable row shows the unreadable label as its type, carries "file: reason" as the tip of
// every column, and gets a child line with the reason. kUnreadableRole on both keeps a
// double-click from playing it.
QTreeWidgetItem* VideoListControl::MakeRowItem(const Row& row) const
{
    const bool unreadable = !row.unreadable.empty();
    auto* item = new QTreeWidgetItem({QString::number(row.number), QString::fromStdString(row.dateText),
                                      QString::fromStdString(row.timeText),
                                      unreadable ? Text(StringId::kUnreadableLabel)
                                                 : QString::fromStdString(GetRecordingTypeLabel(row.type))});
    ShowIncident(item, row);
    for (int column = 0; column < kColumnCount; ++column)
        item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    if (unreadable) {
        const QString why = QString::fromStdString(row.fileName + ": " + row.unreadable);
        for (int column = 0; column < kColumnCount; ++column)
            item->setToolTip(column, why);
        item->setData(0, CSkinListCtrl::kUnreadableRole, true);
        // The reason line is enabled but not selectable, so it cannot be chosen as a row.
        auto* reason = new QTreeWidgetItem(item, {QStringLiteral("\u2514 ") + QString::fromStdString(row.unreadable)});
        reason->setFlags(Qt::ItemIsEnabled);
        reason->setToolTip(0, why);
        reason->setData(0, CSkinListCtrl::kUnreadableRole, true);
    }
    return item;
}

// Each trip is shown once, at the place of its first row that the filter keeps, with its members
// after it when open. For example, rows A (trip 0), B (no trip) and C (trip 0) give trip 0's row,
// then A and C if the trip is open, then B.
void VideoListControl::AddTripItems(const std::vector<Row>& rows, QList<QTreeWidgetItem*>& items) const
{
    if (!m_tripsRead) {
        // The note is enabled only, not selectable, which lets RowOfNumber and the double-click
        // skip it.
        auto* note = new QTreeWidgetItem({Text(StringId::kReadingTrips)});
        note->setFlags(Qt::ItemIsEnabled);
        items.push_back(note);
    }
    const DisplayUnits units = CurrentDisplayUnits();
    // Marks each trip index once its row is added, so that later members do not add it again.
    std::vector<bool> shown(m_trips.size(), false);
    // A trip comes where the first of its recordings that the filter keeps would come: the trips follow
    // the list's order. A recording of no trip (one that cannot be played) keeps its own row.
    for (const Row& row : rows) {
        const int t = TripOf(row.path);
        if (t < 0) {
            items.push_back(MakeRowItem(row));
            continue;
        }
        if (shown[std::size_t(t)])
            continue;
        shown[std::size_t(t)] = true;
        const TripSummary& trip = m_trips[std::size_t(t)];
        const bool open = m_openTrips.count(std::size_t(t)) > 0;
        const ShownStart start = GetShownStart(trip.start, units);
        const ShownStart end = GetShownStart(trip.end, units);
        // The first column starts with the arrow, not a number: a trip's row is never a recording's.
        auto* head = new QTreeWidgetItem({(open ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) +
                                              QString::number(t + 1),
                                          QString::fromStdString(start.dateText), QString::fromStdString(start.timeText),
                                          QStringLiteral("\u2013 ") + QString::fromStdString(end.timeText)});
        // The trip index, read back by RowOfTrip, RowOfNumber and the double-click.
        head->setData(0, CSkinListCtrl::kTripRole, t);
        const QString tip = Text(StringId::kTripTip)
                                .arg(t + 1)
                                .arg(QString::fromStdString(start.dateText + " " + start.timeText))
                                .arg(QString::fromStdString(end.dateText + " " + end.timeText));
        // The length first, then the distance and top speed in the chosen units when the trip has
        // GPS, otherwise a note that it has none.
        QString figures = Length(trip.seconds);
        if (trip.figures.hasGps) {
            figures += QStringLiteral(" \u00B7 %1 %2 \u00B7 ")
                           .arg(DistanceInUnit(trip.figures.distanceKm, units.speed), 0, 'f', 1)
                           .arg(QLatin1String(DistanceUnitSymbol(units.speed))) +
                       Text(StringId::kTripTopSpeed)
                           .arg(QString::fromStdString(SpeedWithUnit(trip.figures.topSpeedKmh, units.speed)));
        } else {
            figures += QStringLiteral(" \u00B7 ") + Text(StringId::kTripNoGps);
        }
        const QString counts = Text(StringId::kTripCounts).arg(trip.recordings).arg(trip.events);
        for (const QString& text : {figures, counts}) {
            auto* line = new QTreeWidgetItem(head, {QStringLiteral("   ") + text});
            line->setFlags(Qt::ItemIsEnabled);
            line->setToolTip(0, tip);
        }
        // All four columns get the same tip, with the dates, figures and counts on separate lines.
        for (int column = 0; column < 4; ++column) {
            head->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
            head->setToolTip(column, tip + QStringLiteral("\n") + figures + QStringLiteral("\n") + counts);
        }
        items.push_back(head);
        if (!open)
            continue;
        // Members are gathered from all the rows, so an open trip's recordings follow its row even
        // where they would have come later in the list.
        for (const Row& member : rows)
            if (TripOf(member.path) == t)
                items.push_back(MakeRowItem(member));
    }
}

// -1 when the path is in no trip, including before the trips are read or after they are cleared.
int VideoListControl::TripOf(const std::string& path) const
{
    const auto found = m_tripOfPath.find(path);
    return found == m_tripOfPath.end() ? -1 : int(found->second);
}

// A reading starts only the first time it is needed: not while one runs, not once read, and never
// for an empty list. FilterBy redraws the table in its new shape, and PublishTrips tells the
// panes.
void VideoListControl::ShowTrips(bool shown)
{
    if (shown == m_tripsShown)
        return;
    WriteLog(shown ? "Group into trips" : "Flat list", kClass, "ShowTrips", kLogType, kLogLevelNormal);
    m_tripsShown = shown;
    if (shown && !m_tripsRead && !m_tripReading && !m_allItems.empty())
        ReadTrips();
    FilterBy(m_activeFilter);
    PublishTrips();
}

void VideoListControl::SetTripTracks(TripTracks* tracks)
{
    m_tripTracks = tracks;
    PublishTrips();
}

// The panes get trips only when the list is grouped and the trips are read; otherwise they get an
// empty list, which TripTracks treats as the flat list.
void VideoListControl::PublishTrips()
{
    if (m_tripTracks)
        m_tripTracks->SetTrips(m_tripsShown && m_tripsRead ? m_trips : std::vector<TripSummary>{});
}

// Drops any running reading first, whose destructor cancels and joins it, then clears the old
// trips and publishes none. Only readable paths are read. The callback runs on the reading thread
// and queues TakeTrips to the user-interface thread.
void VideoListControl::ReadTrips()
{
    m_tripReading.reset();
    m_trips.clear();
    m_tripOfPath.clear();
    m_openTrips.clear();
    m_tripsRead = false;
    PublishTrips();
    std::vector<std::string> paths;
    for (const Row& row : m_allItems)
        if (row.unreadable.empty())
            paths.push_back(row.path);
    // A result whose generation no longer matches, because of a later ReadTrips or Empty, is
    // thrown away on arrival.
    const int generation = ++m_tripGeneration;
    m_tripReading = std::make_unique<TripReading>(
        std::move(paths), kDefaultTripGapSeconds, [this, generation](std::vector<TripSummary> trips) {
            OnUiThread(this, [this, generation, trips = std::move(trips)]() mutable {
                if (generation == m_tripGeneration)
                    TakeTrips(std::move(trips));
            });
        });
}

// Maps each path to its trip index, opens the played recording's trip, and redraws only if
// grouping is still on.
void VideoListControl::TakeTrips(std::vector<TripSummary> trips)
{
    m_trips = std::move(trips);
    m_tripsRead = true;
    for (std::size_t t = 0; t < m_trips.size(); ++t)
        for (const std::string& path : m_trips[t].paths)
            m_tripOfPath[path] = t;
    WriteLog("Trips read: " + std::to_string(m_trips.size()), kClass, "TakeTrips", kLogType, kLogLevelNormal);
    // The played recording's trip opens, so that the played row shows.
    const auto played = std::find_if(m_allItems.begin(), m_allItems.end(),
                                     [this](const Row& row) { return row.number == m_currentNumber; });
    if (played != m_allItems.end() && TripOf(played->path) >= 0)
        m_openTrips.insert(std::size_t(TripOf(played->path)));
    if (m_tripsShown)
        FilterBy(m_activeFilter);
    PublishTrips();
}

// Out-of-range trips and unchanged states do nothing. The scroll bar's value is restored after the
// refill, so the trip's row keeps its place on the screen.
void VideoListControl::OpenTrip(std::size_t trip, bool open)
{
    if (trip >= m_trips.size() || IsTripOpen(trip) == open)
        return;
    if (open)
        m_openTrips.insert(trip);
    else
        m_openTrips.erase(trip);
    // The trip's row stays where it was on the screen.
    const int scroll = m_list->verticalScrollBar()->value();
    FillTable(ShownRows(m_activeFilter));
    m_list->verticalScrollBar()->setValue(scroll);
    m_currentRow = RowOfNumber(m_currentNumber, m_activeFilter);
    m_list->viewport()->update();
}

// -1 when the trip has no row, for example when the filter keeps none of its recordings.
int VideoListControl::RowOfTrip(std::size_t trip) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QVariant t = m_list->topLevelItem(i)->data(0, CSkinListCtrl::kTripRole);
        if (t.isValid() && t.toInt() == int(trip))
            return i;
    }
    return -1;
}

// All is always enabled; each other button is enabled only when its kind has rows.
void VideoListControl::EnableFilterButtons()
{
    m_allButton->setEnabled(true);
    m_eventButton->setEnabled(!m_eventItems.empty());
    m_alwaysButton->setEnabled(!m_alwaysItems.empty());
    m_parkingButton->setEnabled(!m_parkingItems.empty());
}

// Only updates the buttons: the pressed picture, checked state and focus go to the chosen filter,
// and the others show their ordinary look.
void VideoListControl::ShowActiveFilter(Filter filter)
{
    m_activeFilter = filter;
    FilterButton(filter)->setFocus();
    for (int f = All; f <= ParkingOnly; ++f) {
        CMyBitmapButton* button = FilterButton(Filter(f));
        Load(button, f == filter ? kButtonLooks[f].active : kButtonLooks[f].otherwise);
        button->setChecked(f == filter);
        button->update();
    }
}

const std::vector<VideoListControl::Row>& VideoListControl::RowsOf(Filter filter) const
{
    switch (filter) {
    case EventOnly: return m_eventItems;
    case AlwaysOnly: return m_alwaysItems;
    case ParkingOnly: return m_parkingItems;
    case All: break;
    }
    return m_allItems;
}

// Finds the table row of a recording number, or -1. When grouped, it scans for selectable non-trip
// items, which skips the note and trip rows. For All without incidents-only, the row is number -
// 1, so number 5 is row 4. Otherwise it searches ShownRows, which lists exactly the flat table's
// top-level rows in order.
int VideoListControl::RowOfNumber(int number, Filter filter) const
{
    if (m_tripsShown) {
        // The table holds trips' rows between the recordings'; a recording of a closed trip has none.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_list->topLevelItem(i);
            if (!item->data(0, CSkinListCtrl::kTripRole).isValid() && item->flags() & Qt::ItemIsSelectable &&
                item->text(0).toInt() == number)
                return i;
        }
        return -1;
    }
    if (filter == All && !m_incidentsOnly)
        return number >= 1 && size_t(number) <= m_allItems.size() ? number - 1 : -1;
    const std::vector<Row> rows = ShownRows(filter);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].number == number)
            return int(i);
    return -1;
}

// Sets the session's filter as well as the table's, then refills the table and scrolls to the
// played row if it is shown.
void VideoListControl::FilterBy(Filter filter)
{
    m_session.filter = filter;
    m_activeFilter = filter;
    RefillTable();
    if (m_currentRow >= 0)
        m_list->scrollToItem(m_list->topLevelItem(m_currentRow));
    ShowActiveFilter(filter);
}

void VideoListControl::RefillTable()
{
    FillTable(ShownRows(m_activeFilter));
    m_currentRow = RowOfNumber(m_currentNumber, m_activeFilter);
    m_list->viewport()->update();
}

// An unknown command maps to All and is then ignored by the check below; only kMenuAll shows All.
void VideoListControl::OnMenuCommand(int command)
{
    if (command == kMenuIncidentsOnly) {
        SetIncidentsOnly(!m_incidentsOnly);
        return;
    }
    if (command == kMenuAll) {
        EnableFilterButtons();
        FilterBy(All);
        return;
    }
    // A kind the list does not hold cannot be chosen, as its button cannot.
    const Filter filter = command == kMenuAlways ? AlwaysOnly
                          : command == kMenuEvent ? EventOnly
                          : command == kMenuParking ? ParkingOnly
                                                    : All;
    if (filter != All && !RowsOf(filter).empty())
        FilterBy(filter);
}

// row is -1 for empty space, which does nothing but log. A trip's row opens or closes the trip. A
// readable recording is selected, loaded and played, in that order, and is marked as current
// before the session confirms it.
void VideoListControl::OnNMDblclkVideolist(int row)
{
    WriteLog("List Item Duble Click", kClass, "OnNMDblclkVideolist", kLogType, kLogLevelNormal);
    QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr;
    if (item && item->data(0, CSkinListCtrl::kTripRole).isValid()) {
        const auto trip = std::size_t(item->data(0, CSkinListCtrl::kTripRole).toInt());
        OpenTrip(trip, !IsTripOpen(trip));
        return;
    }
    if (item && !(item->flags() & Qt::ItemIsSelectable))
        return;  // the note above the list while the trips are read
    // A recording that cannot be played is never sent to the engine; its row says why.
    if (item && !item->data(0, CSkinListCtrl::kUnreadableRole).toBool()) {
        const int number = item->text(0).toInt();
        auto select = std::make_unique<MessageParam>();
        // The index is zero-based: number 3 selects index 2.
        select->index = number - 1;
        PostMessage(m_session, VIDEO_INDEX_SELECT, std::move(select));
        PostMessage(m_session, VIDEO_MEDIA_LOAD);
        PostMessage(m_session, NEW_VIDEO_PLAY);
        m_currentNumber = number;
        m_currentRow = row;
        m_list->viewport()->update();
    }
    WriteLog("end", kClass, "OnNMDblclkVideolist", kLogType, kLogLevelNormal);
}

// Column 0 is ignored. The same column clicked twice turns ascending into descending, and any
// other column starts ascending. The session is sorted and renumbered, then the rows are read
// again and the checked filter is shown again.
void VideoListControl::OnHeaderClicked(int column)
{
    // The numbers follow the order, so there is nothing to sort them by.
    if (column <= 0 || column > 3)
        return;
    // A second click on the same column reverses its order.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                               : Qt::AscendingOrder;
    m_sortColumn = column;
    m_list->Header()->setSortIndicator(m_sortColumn, m_sortOrder);
    const PlaybackSession::SortOrder order = m_sortOrder == Qt::AscendingOrder
                                                 ? PlaybackSession::SortOrder::Ascending
                                                 : PlaybackSession::SortOrder::Descending;
    if (column == 1)
        m_session.SortByDate(order);
    else if (column == 2)
        m_session.SortByTime(order);
    else
        m_session.SortByType(order);
    // Renumbered before the rows are read, so that the rows and the played number carry the new
    // order.
    m_session.Renumber();
    SplitByType(ReadSessionRows());
    // The played recording keeps playing under its new number.
    if (m_currentNumber > 0) {
        m_currentNumber = m_session.currentIndex + 1;
        m_list->m_currentNumber = m_currentNumber;
    }
    for (int f = All; f <= ParkingOnly; ++f) {
        if (FilterButton(Filter(f))->isChecked()) {
            FilterBy(Filter(f));
            break;
        }
    }
}

// number is -1 when nothing plays; the row then becomes -1 and nothing is scrolled.
void VideoListControl::ShowPlayed(int number)
{
    m_list->m_clicked = false;
    m_currentNumber = number;
    m_list->m_currentNumber = number;
    // Grouped into trips, the played recording's trip opens, unless the user is working in the table.
    if (m_tripsShown && !IsUserInTable()) {
        const auto played = std::find_if(m_allItems.begin(), m_allItems.end(),
                                         [number](const Row& row) { return row.number == number; });
        if (played != m_allItems.end() && TripOf(played->path) >= 0)
            OpenTrip(std::size_t(TripOf(played->path)), true);
    }
    // The table shows the active filter's rows, whatever the session's filter says after a new list.
    m_currentRow = RowOfNumber(number, m_activeFilter);
    // While the user works in the table, it stays where the user put it.
    if (m_currentRow >= 0 && !IsUserInTable())
        m_list->scrollToItem(m_list->topLevelItem(m_currentRow));
    m_list->viewport()->update();
}

// True within kHandsOffMs of the last wheel turn, press or move in the table or its scroll bar, or
// while the pointer is over either of them.
bool VideoListControl::IsUserInTable() const
{
    const bool touchedLately = m_userInTable.isValid() && m_userInTable.elapsed() < kHandsOffMs;
    return touchedLately || m_list->viewport()->underMouse() || m_list->ScrollBar()->underMouse();
}

void VideoListControl::NoteUserInTable()
{
    m_userInTable.start();
}

// Also advances the generation, so that a trips result already queued from before is dropped even
// though its reading is gone.
void VideoListControl::Empty()
{
    StopIncidentSurvey();
    m_incidents.clear();
    m_tripReading.reset();
    ++m_tripGeneration;
    m_trips.clear();
    m_tripOfPath.clear();
    m_openTrips.clear();
    m_tripsRead = false;
    PublishTrips();
    m_list->clear();
    m_list->m_currentNumber = -1;
    m_currentNumber = -1;
    m_currentRow = -1;
    m_allItems.clear();
    m_eventItems.clear();
    m_alwaysItems.clear();
    m_parkingItems.clear();
    m_list->viewport()->update();
}

// The header bitmap is stretched over the full width at 33 pixels high.
void VideoListControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kGround);
    if (!m_headerBitmap.isNull())
        painter.drawPixmap(QRect(0, 0, width(), 33), m_headerBitmap);
}

void VideoListControl::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    m_title->setGeometry(10, 11, 70, 20);
    for (int f = All; f <= ParkingOnly; ++f)
        FilterButton(Filter(f))->setGeometry(kButtonX[f], 5, 43, 23);
    m_list->setGeometry(1, 35, w + 1, h - 38);
    LayoutColumns();
    m_list->PositionScrollBar();
    // The table's own scroll bars never show; the skinned one stands in.
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Clipped to the visible width and to the height minus the style's scroll-bar extent.
    m_list->setMask(QRegion(0, 0, VisibleTableWidth(w), h - arrow));
}

// Takes its entries from the children of the main menu's second top-level entry, and shows no menu
// when there are fewer than two. The group-into-trips item and the track export come after them.
void VideoListControl::contextMenuEvent(QContextMenuEvent* event)
{
    const std::vector<MenuEntry> menus = LoadMainMenu();
    if (menus.size() < 2)
        return;
    const Language language = CurrentLanguage();
    QMenu menu(this);
    for (const MenuEntry& entry : menus[1].children) {
        // A separator entry is then skipped by the Item check below.
        if (entry.kind == MenuEntry::Separator)
            menu.addSeparator();
        if (entry.kind != MenuEntry::Item)
            continue;
        QAction* action = menu.addAction(QString::fromStdString(entry.Text(language)));
        const int command = entry.id;
        if (command == kMenuIncidentsOnly) {
            action->setCheckable(true);
            action->setChecked(m_incidentsOnly);
        }
        connect(action, &QAction::triggered, this, [this, command] { OnMenuCommand(command); });
    }
    menu.addSeparator();
    QAction* trips = menu.addAction(Text(StringId::kGroupIntoTrips));
    trips->setCheckable(true);
    trips->setChecked(m_tripsShown);
    trips->setEnabled(!m_allItems.empty());
    connect(trips, &QAction::triggered, this, [this](bool on) { ShowTrips(on); });
    AddExportTrackAction(menu, this, m_session);
    menu.exec(event->globalPos());
}

// Every key press on a watched object is consumed. User activity in the table is recorded, and a
// double-click on empty viewport space is sent on as row -1. All other events go on as usual.
bool VideoListControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Shortcuts have reached the window before this; the table and the buttons get no other key (no
        // arrow keys, no type-ahead), so the played row is the only thing that moves the table.
        return true;
    }
    const bool inTable = watched == m_list->viewport() || watched == m_list->ScrollBar();
    if (inTable && (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress ||
                    event->type() == QEvent::MouseMove))
        NoteUserInTable();
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_list->indexAt(mouse->position().toPoint()).isValid())
            OnNMDblclkVideolist(-1);
    }
    return QWidget::eventFilter(watched, event);
}

void VideoListControl::keyPressEvent(QKeyEvent* event)
{
    // Accepted here, so that key presses that reach the pane go no further up.
    event->accept();
}
