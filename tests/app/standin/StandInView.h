#pragma once
// The stand-in view of the app tests: a view class, its ids and its row, added to the program's
// catalogue as a new view is. Its strings and template are in this folder (standin.qrc): a list
// and a plain text, as a new view's first page may have.

#include <vector>

#include "app/Catalogue.h"
#include "app/Resource.h"
#include "views/base/MessageViewBase.h"

class CStandInView : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 9901;
  static constexpr UINT IDC_STANDIN_LIST = 9910;
  static constexpr UINT IDC_STANDIN_TEXT = 9909;
  explicit CStandInView(CWnd* parent) : CMessageViewBase(IDD, parent) { CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent); }
};
inline constexpr int IDS_VIEW_STANDIN = 9902;
inline constexpr UINT ID_TASKITEM_STANDIN = 9903;
inline constexpr UINT ID_VIEW_STANDIN = 9904;

inline std::vector<CatalogueRow> CatalogueWithStandIn() {
  std::vector<CatalogueRow> rows = Catalogue();
  rows.push_back(ViewRow<CStandInView>({.id = IDS_VIEW_STANDIN,
                                        .command = ID_VIEW_STANDIN,
                                        .group = ID_TASKGROUP_DETAILED_VIEWS,
                                        .item = ID_TASKITEM_STANDIN,
                                        .image = 15,
                                        .controls = {CStandInView::IDC_STANDIN_LIST, CStandInView::IDC_STANDIN_TEXT}}));
  return rows;
}
