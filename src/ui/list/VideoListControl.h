#pragma once

// The recording list pane: the opened recordings as a table (number, date, time, type), four toggle
// buttons and a context menu that restrict it to one kind, header clicks that sort the session's list (a
// second click on the same header reverses it; the header shows which way), double-click to play, and the
// played row kept highlighted and in view, except while the user works in the table (scrolls it, presses
// a row, has the pointer over it): the table then stays where the user put it, so that a double-click
// lands on the row the user aimed at. A recording that cannot be played is listed all the same, marked
// unreadable with the reason on a line of its own below it. Grouped into trips (the menu's toggle), the
// table shows a row for each drive (its times, length, distance, top speed, recordings and events) that a
// double-click opens to its recordings; the filters then choose which recordings a trip shows.
//
// The number column marks the strongest incident of each recording (an impact or a hard brake) with a dot in
// the kind's colour and tells it in the tip, found in the background once the table shows; the context
// menu's "with incidents" switch lists only the recordings that have one, under any kind filter.

#include "analysis/IncidentSurvey.h"
#include "infra/DateTime.h"
#include "playback/SessionView.h"
#include "ui/list/TripReading.h"
#include "ui/list/TripTracks.h"

#include <QPointer>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

class CMyBitmapButton;
class CSkinListCtrl;
class QTreeWidgetItem;
class QLabel;
class QTreeWidgetItem;

class VideoListControl : public QWidget, public IListener {
    Q_OBJECT
public:
    // Filters, as kept in the session's `filter`.
    enum Filter { All = 0, EventOnly = 1, AlwaysOnly = 2, ParkingOnly = 3 };

    // Control and command ids.
    static constexpr int kListId = 1122;
    static constexpr int kAllButtonId = 1135;
    static constexpr int kEventButtonId = 32777;
    static constexpr int kAlwaysButtonId = 32778;
    static constexpr int kParkingButtonId = 32779;
    static constexpr int kMenuAll = 40018;
    static constexpr int kMenuAlways = 40019;
    static constexpr int kMenuEvent = 40020;
    static constexpr int kMenuParking = 40021;
    static constexpr int kMenuIncidentsOnly = 40022;
    // The columns. The number column also carries each recording's strongest incident, as a dot in the
    // kind's colour before the number, in room the column has anyway (the narrow pane has none to spare for
    // a column of its own).
    static constexpr int kColumnCount = 4;
    static constexpr int kIncidentColumnIndex = 0;

    // What the pane keeps of a recording: values, never a pointer into the session's list, which a new
    // list destroys while the pane may still be showing the old one.
    struct Row {
        int number = 0;
        std::string dateText, timeText;
        int type = 0;
        std::string fileName;
        std::string path;
        std::string unreadable;  // why the recording cannot be played; empty when it can
        DateTime startTime;      // on the camera's clock; the texts show it on the clock chosen
        bool operator==(const Row&) const = default;
    };

    VideoListControl(QWidget* parent, PlaybackSession& session);
    ~VideoListControl() override;

    void update(int32_t message, MessageParam* param) override;

    // Commands and notifications, public so the main window and tests can drive them.
    void FilterBy(Filter filter);
    void OnMenuCommand(int command);
    void OnNMDblclkVideolist(int row);
    void OnHeaderClicked(int column);
    // Shows the start times again on the clock now chosen (CurrentDisplayUnits), keeping rows and selection.
    void ShowTimesOnCurrentClock();

    // Row of the table showing recording number n under filter f (and the incidents switch); -1 when it is
    // not there.
    int RowOfNumber(int number, Filter filter) const;
    // The "with incidents" switch: only recordings found to have an incident are listed.
    void SetIncidentsOnly(bool only);
    bool IsIncidentsOnly() const { return m_incidentsOnly; }
    // How strong a recording's strongest incident was, in g; empty without one.
    static QString IncidentText(const RecordingIncidents& found);
    // Whether the background search has read every recording of the list.
    bool AreIncidentsKnown() const { return !m_survey; }

    // Trips: shown or the flat list. The recordings' lengths and tracks are read on a thread the first
    // time (and for each new list); until then the table says so above the flat list.
    void ShowTrips(bool shown);
    // Where the trips shown go for the map and the graph (none: kept to the list).
    void SetTripTracks(TripTracks* tracks);
    bool TripsShown() const { return m_tripsShown; }
    bool TripsRead() const { return m_tripsRead; }
    const std::vector<TripSummary>& Trips() const { return m_trips; }
    // Opens a trip (index in Trips()) to its recordings, or closes it.
    void OpenTrip(std::size_t trip, bool open);
    bool IsTripOpen(std::size_t trip) const { return m_openTrips.count(trip) > 0; }
    // Row of the table showing a trip; -1 when it is not there.
    int RowOfTrip(std::size_t trip) const;

    CSkinListCtrl* List() const { return m_list; }
    CMyBitmapButton* FilterButton(Filter filter) const;
    Filter ActiveFilter() const { return m_activeFilter; }
    int CurrentRow() const { return m_currentRow; }
    int CurrentNumber() const { return m_currentNumber; }
    QSize sizeHint() const override { return {280, 406}; }

    // After the user last scrolled the table or pressed in it, the table stays where it is this long
    // before it follows the played row again.
    static constexpr int kHandsOffMs = 4000;
    // Whether the user is working in the table now (the played row is then not scrolled into view).
    bool IsUserInTable() const;

    // The sorted column (-1 before the first sort) and its order.
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // The widths of the columns that fill a table whose visible part is visibleWidth wide: each at least as
    // wide as needed (the widest text it can hold), the rest shared out in the columns' shares; when even
    // the needs do not fit, each gives up its part of the shortfall. They add up to visibleWidth.
    static std::vector<int> ColumnWidths(int visibleWidth, const std::array<int, kColumnCount>& needed = {});
    // The width the table shows (the rest is under the scroll bar) in a pane of that width.
    static int VisibleTableWidth(int paneWidth) { return paneWidth - 21; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetHeaderLabels();
    void RefreshFromSession(std::vector<Row> rows);
    void SplitByType(std::vector<Row> rows);
    void FillTable(const std::vector<Row>& rows);
    QTreeWidgetItem* MakeRowItem(const Row& row) const;
    void AddTripItems(const std::vector<Row>& rows, QList<QTreeWidgetItem*>& items) const;
    void ReadTrips();
    void TakeTrips(std::vector<TripSummary> trips);
    // Tells m_tripTracks the trips shown (none in the flat list).
    void PublishTrips();
    // The trip a recording's path belongs to; -1 for none.
    int TripOf(const std::string& path) const;
    void EnableFilterButtons();
    void ShowActiveFilter(Filter filter);
    void ShowPlayed(int number);
    void Empty();
    const std::vector<Row>& RowsOf(Filter filter) const;
    // The rows the table shows under a filter: those of its kind, only those with incidents when switched so.
    std::vector<Row> ShownRows(Filter filter) const;
    bool HasIncident(const Row& row) const;
    void StartIncidentSurvey();
    void StopIncidentSurvey();
    void TakeIncidents();
    // Fills the table again under the active filter and the switch, keeping the played row marked.
    void RefillTable();
    void ShowIncident(QTreeWidgetItem* item, const Row& row) const;
    void SetIncidentHeader();
    std::vector<Row> ReadSessionRows() const;
    void LayoutColumns();
    // What the columns need to show their widest texts whole, in the table's and the header's fonts.
    std::array<int, kColumnCount> NeededColumnWidths() const;
    void NoteUserInTable();

    PlaybackSession& m_session;
    CSkinListCtrl* m_list = nullptr;
    QLabel* m_title = nullptr;
    CMyBitmapButton* m_allButton = nullptr;
    CMyBitmapButton* m_eventButton = nullptr;
    CMyBitmapButton* m_alwaysButton = nullptr;
    CMyBitmapButton* m_parkingButton = nullptr;
    QPixmap m_headerBitmap;

    // Touched on the user-interface thread only.
    std::vector<Row> m_allItems, m_eventItems, m_alwaysItems, m_parkingItems;
    Filter m_activeFilter = All;
    int m_currentRow = -1;
    int m_currentNumber = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QElapsedTimer m_userInTable;  // since the user last scrolled or pressed in the table
    bool m_incidentsOnly = false;
    std::map<std::string, RecordingIncidents> m_incidents;  // by path, as the survey finds them
    std::unique_ptr<IncidentSurvey> m_survey;                // while it runs
    QTimer m_surveyPoll;

    bool m_tripsShown = false;
    bool m_tripsRead = false;
    std::vector<TripSummary> m_trips;
    std::unordered_map<std::string, std::size_t> m_tripOfPath;
    std::set<std::size_t> m_openTrips;
    int m_tripGeneration = 0;  // a reading for an earlier list is not taken
    std::unique_ptr<TripReading> m_tripReading;
    QPointer<TripTracks> m_tripTracks;

    SessionSubscription m_listening;  // last: removed first
};
