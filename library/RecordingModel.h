#pragma once

#include "catalogue/FileList.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <vector>

class QObject;

namespace kestrova::library {

// The rows of the recording list over the list form's TFileList: one row per shown record, in
// list order. Columns: 0 check box, 1 mark image, 2 event image, 3 event text, 4 date text,
// 5 length text, 6 frame length ("0"), 7 file id (the record's index in the file list); 5 to 7
// are hidden. Rows of a record whose play duration is 0 are red.
class RecordingModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCheck = 0;
    static constexpr int ColumnMark = 1;
    static constexpr int ColumnEventMark = 2;
    static constexpr int ColumnEvent = 3;
    static constexpr int ColumnDate = 4;
    static constexpr int ColumnLength = 5;
    static constexpr int ColumnFrameLength = 6;
    static constexpr int ColumnFileId = 7;
    static constexpr int ColumnCount = 8;

    // The images of the list: the event mark, the played mark and the event-only header mark.
    static constexpr int ImageEvent = 0;
    static constexpr int ImagePlayed = 1;
    static constexpr int ImageEventOnlyHeader = 4;

    explicit RecordingModel(const TFileList& list, QObject* parent = nullptr);

    // Replaces every row (one model reset): fileIds in row order; eventOnly makes column 2 show
    // the event mark on every row and its header the event-only mark. Column 1 of a row starts
    // with its record's MarkImage; check boxes start clear.
    void SetRows(std::vector<int> fileIds, bool eventOnly);
    void Clear();

    [[nodiscard]] int RowCount() const { return static_cast<int>(rows_.size()); }
    // Typed access to a row (0 .. RowCount() - 1); out of range gives -1, empty texts, false.
    [[nodiscard]] int FileId(int row) const;
    [[nodiscard]] QString DateText(int row) const;
    [[nodiscard]] QString EventText(int row) const;
    [[nodiscard]] QString FullPath(int row) const;
    [[nodiscard]] bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    // Removes the rows (ascending, each once) in one model change: one row as a removal, more
    // as a reset, so the view lays out once however many go. The selection is not kept.
    void RemoveRows(const std::vector<int>& rows);
    // Every row's check box in one change.
    void SetAllChecked(bool checked);
    // The rows whose check box is set.
    [[nodiscard]] int CheckedCount() const;
    // The image of column 1: -1 none, ImagePlayed.
    [[nodiscard]] int MarkImage(int row) const;
    void SetMarkImage(int row, int image);
    [[nodiscard]] bool EventOnly() const { return eventOnly_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The list's images by number (0, 1, 4); a null icon for others.
    [[nodiscard]] static QIcon Image(int image);

private:
    struct Row {
        int fileId = -1;
        int markImage = -1;
        bool checked = false;
    };
    [[nodiscard]] const TFindData* Record(int row) const;

    const TFileList& list_;
    std::vector<Row> rows_;
    bool eventOnly_ = false;
};

}  // namespace kestrova::library
