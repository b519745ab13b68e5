// NSRecoryView: the category sidebar, the selection across rows, heads and the device-name box,
// the show-deleted filter and the search field.
#include "NSLanguage.h"
#include "NSRecoryView.h"
#include "RecoryDataType.h"
#include "RecoryKinds.h"

#include <cmath>

namespace {
// Heads are left out, so a question about a group looks at its member rows alone and the head's
// own box cannot sway the answer.
bool InGroup(const NSSelectRecoryTypeListData& row, qint64 head) {
    return !row.isTypeHead && RecoryDataType::GroupOf(row.Type) == head;
}
}  // namespace

// Appends to the model and clears nothing, so the old rows must be gone before a new scan loads
// its list. The selection holds "1" at the index of each chosen kind; a kind beyond its end counts
// as not chosen.
void NSRecoryView::LoadRecoryTypeList(const SelectionArray& selection) {
    view();
    const auto chosen = [&selection](qint64 kind) {
        return size_t(kind) < selection.size() && selection[size_t(kind)] == "1";
    };
    for (const RecoryKinds::Group& group : RecoryKinds::Groups()) {
        bool any = false;
        for (const int kind : group.members) any = any || chosen(kind);
        // A group with no chosen member gets no head either, so every head has at least one row
        // below it.
        if (!any) continue;
        m_model->AddTypeList(Localized(group.labelKey), QString(), true, group.head);
        for (const int kind : group.members)
            if (chosen(kind)) m_model->AddTypeList(Localized(RecoryKinds::LabelKey(kind)), RecoryKinds::Icon(kind), false, kind);
    }
    // Ends on the Null kind, so no category is chosen until the user picks a row.
    SwitchThumbnailPreviewView(RecoryDataType::Null);
}

void NSRecoryView::SelectTypeListEvent() {
    const qint64 row = m_RecoryTypeList->selectedRow();
    // No selection gives a negative row, and row 0 is the head of the first group. Heads further
    // down do pass and hand on their head type.
    if (row <= 0) return;
    SwitchThumbnailPreviewView(m_model->Rows()[size_t(row)].Type);
}

void NSRecoryView::SelectRowEvent(qint64 row) {
    // Checks the upper end as well, because the row comes from the caller and would otherwise
    // index past the rows.
    if (row < 1 || row >= qint64(m_model->Rows().size())) return;
    SwitchThumbnailPreviewView(m_model->Rows()[size_t(row)].Type);
}

void NSRecoryView::UpdateRecoryFileNum(qint64 kind, quint64 num) {
    // The model takes a signed 32-bit count, so larger numbers stop at its maximum: 3000000000 is
    // shown as 2147483647 instead of turning negative.
    const qint32 shown = num > quint64(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max()
                                                                           : qint32(num);
    m_model->SetTypeNum(kind, shown);
    // A count lengthens its label: the sidebar widens with it while the page has room.
    if (std::abs(SidebarWidth() - m_RecoryTypeList->width()) >= 1) RefreshUI();
    if (kind == m_eThumbnailPreviewType) SetShowDeleteFile(kind);
}

// ---------------------------------------------------------------- selection

void NSRecoryView::AllSelectDeviceNameEvent() {
    const bool on = m_DeviceNameButton->isChecked();
    // Sets members and heads in one go, so the boxes need no pass through CheckSelectState; the
    // views follow in the loop below.
    m_model->SetChecked([](const NSSelectRecoryTypeListData&) { return true; }, on);
    for (auto& v : m_views) on ? v->AllSelect() : v->ClearSelect();
}

// Goes by the full member list of the group, not by the sidebar rows, so members without a row get
// the call too if they have a view.
void NSRecoryView::SendToGroup(qint64 head, bool all) {
    for (const RecoryKinds::Group& group : RecoryKinds::Groups()) {
        if (group.head != head) continue;
        for (const int kind : group.members)
            if (NSRecoryCategoryView* v = CategoryView(kind)) all ? v->AllSelect() : v->ClearSelect();
    }
}

void NSRecoryView::SetGroupChecked(qint64 head, bool on) {
    m_model->SetChecked([head](const NSSelectRecoryTypeListData& row) { return InGroup(row, head); }, on);
}

// Boxes first, then the views. A kind reaches its one view, a head ticks its member rows and
// reaches all their views.
void NSRecoryView::AllSelectEvent(qint64 type) {
    ViewisAllSelect(type, true);
    if (RecoryDataType::IsKind(type)) {
        CategoryView(type)->AllSelect();
    } else if (RecoryDataType::IsGroupHead(type)) {
        SetGroupChecked(type, true);
        SendToGroup(type, true);
    }
}

void NSRecoryView::RemoveSelectEvent(qint64 type) {
    // The row's own box goes off first, as a click on it shows.
    m_model->SetCheckedType(type, false);
    // Relies on the box being off already: the group then no longer counts as whole, and the
    // head's box goes off with it.
    CheckSelectState(type, false);
    if (RecoryDataType::IsKind(type)) {
        CategoryView(type)->ClearSelect();
    } else if (RecoryDataType::IsGroupHead(type)) {
        SetGroupChecked(type, false);
        SendToGroup(type, false);
    }
}

void NSRecoryView::ViewisAllSelect(qint64 kind, bool isSelect) {
    m_model->SetCheckedType(kind, isSelect);
    CheckSelectState(kind, isSelect);
}

// Brings the boxes in line both ways. A head passes its state down to its members. For a kind, the
// head goes on once the last member is ticked and off as soon as one is missing: with two of three
// ticked, ticking the third turns it on. Kinds without a row do not count. The row's own box must
// be set before the call.
void NSRecoryView::CheckSelectState(qint64 type, bool isSelect) {
    if (RecoryDataType::IsGroupHead(type)) {
        SetGroupChecked(type, isSelect);
    } else if (RecoryDataType::IsKind(type)) {
        const qint64 head = RecoryDataType::GroupOf(type);
        const bool whole = m_model->AllChecked([head](const NSSelectRecoryTypeListData& row) { return InGroup(row, head); });
        if (isSelect && whole) m_model->SetCheckedType(head, true);
        if (!isSelect && !whole) m_model->SetCheckedType(head, false);
    }
    // Looks at the heads alone, which is enough because a head stands for its whole group; it must
    // therefore come after the heads were updated above.
    m_DeviceNameButton->setChecked(
        m_model->AllChecked([](const NSSelectRecoryTypeListData& row) { return row.isTypeHead; }));
}

// ---------------------------------------------------------------- filter and search

void NSRecoryView::SetShowDeleteFile(qint64 kind) {
    // While the progress is shown both controls stay hidden, whatever the kind, since they share
    // the top bar with it.
    if (isProgressShown()) {
        m_SelectShowDelete->hide();
        m_SearchKey->hide();
        return;
    }
    NSRecoryCategoryView* v = CategoryView(kind);
    if (v && RecoryDataType::HasShowDelete(kind)) {
        m_SelectShowDelete->show();
        // The filter and the search text belong to each view, so switching categories loads that
        // view's own state into the shared controls.
        m_SelectShowDelete->setChecked(v->GetShowDeleteFile());
    } else {
        m_SelectShowDelete->hide();
    }
    if (v) {
        m_SearchKey->show();
        m_SearchKey->setText(v->GetSearchKey());
    } else {
        m_SearchKey->hide();
        m_SearchKey->clear();
    }
}

void NSRecoryView::SelectShowDeleteEvent() {
    // Kinds without this filter, including the Null kind if it has none, stop here before the view
    // is used without a null test.
    if (!RecoryDataType::HasShowDelete(m_eThumbnailPreviewType)) return;
    CategoryView(m_eThumbnailPreviewType)->SetShowDeleteFile(m_SelectShowDelete->isChecked());
}

void NSRecoryView::SearchKeyEvent() {
    // The text goes to the view on display and the others keep their own search. With no view
    // there is nothing to search, so the field is emptied.
    if (NSRecoryCategoryView* v = CategoryView(m_eThumbnailPreviewType))
        v->SearchKey(m_SearchKey->text());
    else
        m_SearchKey->clear();
}
