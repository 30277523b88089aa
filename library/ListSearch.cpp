// The list form's time search entry point; the dialog is FileSearch.
#include "catalogue/JobRows.h"
#include "frame/Guarded.h"
#include "library/FileSearch.h"
#include "library/ListView.h"

#include <QTableView>

void TListControl::ImageFindClick() {
    kestrova::frame::Guarded("TListControl::ImageFindClick", [this] {
        // This proves only that some row is selected; the date below is read from currentRow,
        // which SelectFromCode and the selection handler set to the row they choose.
        if (SelectedRow() < 0) {
            kestrova::catalogue::ShowJobMessage(17);
            return;
        }
        if (FormSearch == nullptr) return;
        FormSearch->searchList = this;
        FormSearch->Preset(Model->DateText(currentRow));
        FormSearch->ShowOverMainForm();
    });
}
