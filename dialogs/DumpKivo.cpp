/*
 * Lets the user start, stop and follow a parsing or time-span scan of a data file. The buttons
 * gather the controls into a DataParsingOptions and hand it to m_run, whose worker reports back
 * through the On... callbacks. Those only queue notices under m_mutex and post a wake-up;
 * DrainNotices then updates the controls on the GUI thread. The Finished notice closes the cycle:
 * it joins the worker and gives the controls back.
 */
#include "dialogs/DumpKivo.h"

#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>

#include "platform/MessageBox.h"
#include "toolkit/ListTextRoom.h"

namespace {

// The worker's notices are waiting in the dialog's queue.
constexpr UINT WM_DUMP_NOTICES = WM_USER + 110;

constexpr const char* kBoxCaption = "Data Parsing";

// Every control a run disables and idle enables (Stop the other way round).
constexpr UINT kIdleControls[] = {DumpKivo::IDC_BROWSE_INPUT_FILE, DumpKivo::IDC_LIST_DUMPERS,
                                  DumpKivo::IDC_BTN_START,         DumpKivo::IDC_BTN_SCAN_TIME_SPAN,
                                  DumpKivo::IDC_CHECK_SPLIT,       DumpKivo::IDC_CHECK_MATLAB,
                                  DumpKivo::IDC_EDIT_TIME_START,   DumpKivo::IDC_EDIT_TIME_END,
                                  DumpKivo::IDC_EDIT_INTERVAL,     DumpKivo::IDC_EDIT_TRUTH};

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

DumpKivo::DumpKivo(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_START, [this] { OnBtnStart(); });
  OnCommand(IDC_BTN_STOP, [this] { OnBtnStop(); });
  OnCommand(IDC_BTN_CHECK_ALL, [this] { OnBtnCheckAll(); });
  OnCommand(IDC_BTN_UNCHECK_ALL, [this] { OnBtnUncheckAll(); });
  OnCommand(IDC_BTN_SCAN_TIME_SPAN, [this] { OnBtnScanTimeSpan(); });
  OnMessage(WM_DUMP_NOTICES, [this](WPARAM, LPARAM) {
    DrainNotices();
    return 0;
  });
  CreateModeless(IDD, parent);
}

// The worker's callbacks use this object's queue and mutex, so it must have ended before they are
// destroyed. Stop comes first, or Join would wait for the whole run.
DumpKivo::~DumpKivo() {
  m_run.Stop();
  m_run.Join();
}

BOOL DumpKivo::OnInitDialog() {
  // The tool sends nothing to the receiver, so it waits for no reply.
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();

  if (auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST_DUMPERS)) {
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    // The scan's span is what the scan is for: its columns take the room a week and a time of
    // week need in the list's font, the message names what theirs need.
    const QTableWidget& table = *list->Table();
    // The width a column needs: the widest of its heading and the sample cells, measured as the
    // list draws them.
    const auto room = [&](int column, const QString& heading, std::initializer_list<QString> cells) {
      int widest = ListHeadingRoom(table, column, heading);
      for (const QString& text : cells) widest = std::max(widest, ListCellRoom(table, text));
      return widest;
    };
    // Both start from their headings alone and grow over the registry's rows, so the longest name
    // sets the width.
    int tagWidth = room(COLUMN_TAG, "KIVO", {}), subtypeWidth = room(COLUMN_SUBTYPE, "Sub_Id", {});
    for (int row = 0; row < DumperRegistry::ROW_COUNT; ++row) {
      tagWidth = std::max(tagWidth, room(COLUMN_TAG, "KIVO", {QString::fromStdString(m_registry.Row(row).tag)}));
      subtypeWidth = std::max(subtypeWidth, room(COLUMN_SUBTYPE, "Sub_Id", {QString::fromStdString(m_registry.Row(row).subtype)}));
    }
    // Start and End share the wider of their two widths, which is why the room left for the names
    // is reckoned with twice spanWidth.
    const int spanWidth = std::max(room(COLUMN_START, "Start", {"0000 : 000000000"}), room(COLUMN_END, "End", {"0000 : 000000000"}));
    const int epochsWidth = room(COLUMN_EPOCHS, "Epochs", {"0000000"});
    // The list's columns stay within its width (beside its frame and scroll bar): where the names
    // need more than is left, theirs gives way, the span and the counts never, and a name cut
    // shows whole as its cell's tool tip.
    const int inside = table.width() - 2 * table.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &table) -
                       table.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &table);
    // With 600 pixels inside, 60 for Sub_Id, 130 for each span column and 70 for Epochs, 600 - 20
    // - 60 - 260 - 70 leaves 190: a tag column wanting 240 gets 190, one wanting 150 keeps 150.
    // The outer max holds the heading's width even when the remainder is smaller or negative.
    tagWidth = std::max(room(COLUMN_TAG, "KIVO", {}), std::min(tagWidth, inside - 20 - subtypeWidth - 2 * spanWidth - epochsWidth));
    // Column 0 carries no text, only the row's check box; its 20 pixels are the 20 taken off in
    // the sum above, so the two must change together.
    list->InsertColumn(0, "", LVCFMT_LEFT, 20);
    list->InsertColumn(COLUMN_TAG, "KIVO", LVCFMT_LEFT, tagWidth);
    list->InsertColumn(COLUMN_SUBTYPE, "Sub_Id", LVCFMT_LEFT, subtypeWidth);
    list->InsertColumn(COLUMN_START, "Start", LVCFMT_LEFT, spanWidth);
    list->InsertColumn(COLUMN_END, "End", LVCFMT_LEFT, spanWidth);
    list->InsertColumn(COLUMN_EPOCHS, "Epochs", LVCFMT_LEFT, epochsWidth);
    // List rows go in by registry row number. TakeOptions and the ScanCells notices index the list
    // by that same number, so the list must not be sorted or filtered.
    for (int row = 0; row < DumperRegistry::ROW_COUNT; ++row) {
      const QString tag = QString::fromStdString(m_registry.Row(row).tag);
      list->InsertItem(row, "");
      list->SetItemText(row, COLUMN_TAG, tag);
      list->SetItemText(row, COLUMN_SUBTYPE, QString::fromStdString(m_registry.Row(row).subtype));
      if (ListCellRoom(table, tag) > tagWidth) list->Table()->item(row, COLUMN_TAG)->setToolTip(tag);
    }
  }
  if (auto* browse = GetDlgItemAs<CBrowseEdit>(IDC_BROWSE_INPUT_FILE)) {
    browse->SetPickerKind(PickerRequest::Kind::OpenFile);
    browse->SetFilter("Data Files (*.dat);;All Files (*)");
  }
  // The text takes 59 characters beside the number, so even a ten-digit count fits with its
  // terminator.
  char split[96];
  std::snprintf(split, sizeof split, "Create a new file as the current one reaches %u lines of text",
                static_cast<unsigned>(DUMP_SPLIT_LINES));
  SetDlgItemText(IDC_CHECK_SPLIT, split);
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetRange(0, 100);
  EnableControls(true);
  return TRUE;
}

// True means idle, false means a run is going: the progress bar shows only during a run, and Stop
// is enabled only then.
void DumpKivo::EnableControls(bool enable) {
  if (CWnd* progress = GetDlgItem(IDC_PROGRESS)) progress->ShowWindow(enable ? SW_HIDE : SW_SHOW);
  for (UINT id : kIdleControls) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
  }
  if (CWnd* stop = GetDlgItem(IDC_BTN_STOP)) stop->EnableWindow(!enable);
}

// A snapshot of the controls, taken on the GUI thread before a run starts. The file path and the
// mnemonic are trimmed and the mnemonic is put in upper case; times, interval, truth and PRN list
// are passed on as typed, with no check here.
DataParsingOptions DumpKivo::TakeOptions() {
  DataParsingOptions options;
  options.inputFile = Utf8(GetDlgItemText(IDC_BROWSE_INPUT_FILE).trimmed());
  if (auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST_DUMPERS)) {
    for (int row = 0; row < DumperRegistry::ROW_COUNT; ++row) options.checkedRows[static_cast<std::size_t>(row)] = list->GetCheck(row);
  }
  options.asciiMnemonic = Utf8(GetDlgItemText(IDC_EDIT_ASCII).trimmed().toUpper());
  options.timeStart = Utf8(GetDlgItemText(IDC_EDIT_TIME_START));
  options.timeEnd = Utf8(GetDlgItemText(IDC_EDIT_TIME_END));
  options.truth = Utf8(GetDlgItemText(IDC_EDIT_TRUTH));
  options.interval = Utf8(GetDlgItemText(IDC_EDIT_INTERVAL));
  options.prnList = Utf8(GetDlgItemText(IDC_EDIT_PRN_LIST));
  options.matlab = IsDlgButtonChecked(IDC_CHECK_MATLAB) == BST_CHECKED;
  options.split = IsDlgButtonChecked(IDC_CHECK_SPLIT) == BST_CHECKED;
  return options;
}

void DumpKivo::OnBtnStart() {
  DataParsingOptions options = TakeOptions();
  // Without an input file, or with a run active, the question is skipped and StartDump's own
  // answer is shown. A No does not return here either: it leaves proceedWithoutTruth false and
  // StartDump decides.
  if (!options.inputFile.empty() && !m_run.IsActive() && m_run.NeedsTruthQuestion(options)) {
    options.proceedWithoutTruth =
        MessageBox(GetSafeHwnd(), "Truth position is empty.\r\nAre you sure you want to proceed?", kBoxCaption,
                   MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  Started(m_run.StartDump(options));
}

void DumpKivo::OnBtnScanTimeSpan() {
  const DataParsingOptions options = TakeOptions();
  // Clears the last scan's results under the same two conditions, so a click without a file or
  // during a run leaves them standing. They are already gone if StartScan then refuses for another
  // reason.
  if (!options.inputFile.empty() && !m_run.IsActive()) {
    if (auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST_DUMPERS)) {
      for (int row = 0; row < DumperRegistry::ROW_COUNT; ++row) {
        for (int column : {COLUMN_START, COLUMN_END, COLUMN_EPOCHS}) list->SetItemText(row, column, "");
      }
    }
  }
  Started(m_run.StartScan(options));
}

// Takes the outcome of StartDump or StartScan: an empty text means the run began, anything else is
// the reason to show, and the controls stay as they were. Even if a very short run has already
// queued its Finished notice, that is drained only after this handler returns, so the controls are
// disabled first and enabled afterwards.
void DumpKivo::Started(const std::string& refusal) {
  if (!refusal.empty()) {
    ShowBox(refusal);
    return;
  }
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetPos(0);
  EnableControls(false);
}

// The controls stay disabled here; they come back when the Finished notice is drained.
void DumpKivo::OnBtnStop() { m_run.Stop(); }

void DumpKivo::OnBtnCheckAll() {
  if (auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST_DUMPERS)) {
    for (int row = 0; row < list->GetItemCount(); ++row) list->SetCheck(row, TRUE);
  }
}

void DumpKivo::OnBtnUncheckAll() {
  if (auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST_DUMPERS)) {
    for (int row = 0; row < list->GetItemCount(); ++row) list->SetCheck(row, FALSE);
  }
}

void DumpKivo::ShowBox(const std::string& text, UINT type) { MessageBox(GetSafeHwnd(), text, kBoxCaption, type); }

// This and the callbacks below touch no control, as they run on the worker's side; they pack their
// arguments into a notice and return.
void DumpKivo::OnStatus(const std::string& text) { Queue({.kind = Notice::Kind::Status, .text = text}); }

void DumpKivo::OnProgress(int percent) { Queue({.kind = Notice::Kind::Progress, .number = percent}); }

void DumpKivo::OnScanCells(int row, const std::string& start, const std::string& end, const std::string& epochs) {
  // The notice's general fields are reused: number is the list row and text the start time.
  Queue({.kind = Notice::Kind::ScanCells, .number = row, .text = start, .end = end, .epochs = epochs});
}

void DumpKivo::OnNotice(const std::string& text) { Queue({.kind = Notice::Kind::Box, .text = text}); }

void DumpKivo::OnFinished() { Queue({.kind = Notice::Kind::Finished}); }

void DumpKivo::Queue(Notice notice) {
  bool wake = false;
  {
    std::lock_guard lock(m_mutex);
    // Read under the same lock as the push. If three notices arrive before a drain, only the first
    // finds the queue empty and posts; the drain loops until it is empty, so the other two are not
    // lost.
    wake = m_notices.empty();
    m_notices.push_back(std::move(notice));
  }
  // One wake-up per batch: the GUI thread takes everything queued by then.
  if (wake) PostMessage(WM_DUMP_NOTICES);
}

// Takes one notice at a time, in the order queued, and holds the lock only for the pop. Handling
// runs unlocked, so the worker can go on queueing while a box is open. A wake-up that finds
// nothing left, because an earlier drain took it all, simply returns.
void DumpKivo::DrainNotices() {
  for (;;) {
    Notice notice;
    {
      std::lock_guard lock(m_mutex);
      if (m_notices.empty()) return;
      notice = std::move(m_notices.front());
      m_notices.pop_front();
    }
    switch (notice.kind) {
      case Notice::Kind::Status:
        SetDlgItemText(IDC_EDIT_STATUS, QString::fromStdString(notice.text));
        break;
      case Notice::Kind::Progress:
        if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetPos(notice.number);
        break;
      case Notice::Kind::ScanCells:
        if (auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST_DUMPERS)) {
          list->SetItemText(notice.number, COLUMN_START, QString::fromStdString(notice.text));
          list->SetItemText(notice.number, COLUMN_END, QString::fromStdString(notice.end));
          list->SetItemText(notice.number, COLUMN_EPOCHS, QString::fromStdString(notice.epochs));
        }
        break;
      case Notice::Kind::Box:
        // A box runs its own loop: later notices are taken meanwhile by a nested drain.
        ShowBox(notice.text);
        // A nested drain may have emptied the queue by now, even handled Finished; the loop looks
        // at the queue afresh.
        break;
      case Notice::Kind::Finished:
        // The worker has nothing left to do but end: wait for it, so a Start right now is taken.
        m_run.Join();
        EnableControls(true);
        break;
    }
  }
}
