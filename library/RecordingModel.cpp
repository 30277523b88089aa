/*
 * Feeds a Qt table view by keeping a small entry per row (file id, mark image, check state) and
 * looking the rest up in the TFileList when the view asks. SetRows fills the rows, data and
 * headerData answer the view, and setData passes check box edits to SetChecked. Texts are not held
 * in the rows, so the list must outlive the model. Changes to the number of rows are framed by
 * Qt's begin and end calls; check and mark changes are followed by dataChanged.
 */
#include "library/RecordingModel.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace kestrova::library {

namespace {

const QString EventCaption = QString::fromUtf8("イベント");
const QString DateCaption = QString::fromUtf8("録画日時");
const QString LengthCaption = QString::fromUtf8("長さ");
const QString FrameLengthCaption = QString::fromUtf8("フレーム長さ");
const QString FileIdCaption = QStringLiteral("file_id");

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; "a/b.avi" has its slash
// at 1 and gives "b.avi".
QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QPixmap BlankImage() {
    QPixmap pixmap(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

RecordingModel::RecordingModel(const TFileList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

void RecordingModel::SetRows(std::vector<int> fileIds, bool eventOnly) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(fileIds.size());
    for (const int id : fileIds) {
        // An id outside the list still gets its row, without a mark; data then finds no record and
        // the row shows blank.
        const TFindData* record = (id >= 0 && id < list_.Count()) ? list_.Get(id) : nullptr;
        // The mark is copied here, so a later change has to go through SetMarkImage; changing the
        // record alone does not reach the row.
        rows_.push_back(Row{id, record ? record->MarkImage : -1, false});
    }
    // Set inside the reset, so that the view does not read the new rows with the old mode.
    eventOnly_ = eventOnly;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, ColumnEventMark, ColumnEventMark);
}

// eventOnly_ stays as SetRows left it, so an emptied list keeps its header image.
void RecordingModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// Common lookup behind the text getters and data: a bad row becomes id -1 in FileId and therefore
// nullptr here.
const TFindData* RecordingModel::Record(int row) const {
    const int id = FileId(row);
    if (id < 0 || id >= list_.Count()) return nullptr;
    return list_.Get(id);
}

int RecordingModel::FileId(int row) const {
    if (row < 0 || row >= RowCount()) return -1;
    return rows_[static_cast<std::size_t>(row)].fileId;
}

QString RecordingModel::DateText(int row) const {
    const TFindData* record = Record(row);
    return record ? record->DateText : QString();
}

QString RecordingModel::EventText(int row) const {
    const TFindData* record = Record(row);
    return record ? record->EventText : QString();
}

QString RecordingModel::FullPath(int row) const {
    const TFindData* record = Record(row);
    return record ? record->FullPath : QString();
}

bool RecordingModel::Checked(int row) const {
    if (row < 0 || row >= RowCount()) return false;
    return rows_[static_cast<std::size_t>(row)].checked;
}

void RecordingModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= RowCount()) return;
    rows_[static_cast<std::size_t>(row)].checked = checked;
    const QModelIndex cell = index(row, ColumnCheck);
    // Naming the one cell and role lets the view refresh just this check box; the signal goes out
    // even when the value is the same.
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void RecordingModel::RemoveRows(const std::vector<int>& rows) {
    if (rows.empty()) return;
    if (rows.size() == 1) {
        const int row = rows.front();
        if (row < 0 || row >= RowCount()) return;
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        return;
    }
    beginResetModel();
    std::vector<Row> kept;
    kept.reserve(rows_.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Both sequences are walked once, which is why rows must ascend without repeats: {1, 3}
        // out of five rows keeps 0, 2 and 4, while an entry out of order would not match and would
        // hold back those after it.
        if (next < rows.size() && rows[next] == static_cast<int>(i)) {
            ++next;
            continue;
        }
        kept.push_back(rows_[i]);
    }
    rows_ = std::move(kept);
    endResetModel();
}

void RecordingModel::SetAllChecked(bool checked) {
    // With no rows, RowCount() - 1 would be -1 and the signal would carry invalid indexes.
    if (rows_.empty()) return;
    for (Row& row : rows_) row.checked = checked;
    emit dataChanged(index(0, ColumnCheck), index(RowCount() - 1, ColumnCheck),
                     {Qt::CheckStateRole});
}

int RecordingModel::CheckedCount() const {
    int count = 0;
    for (const Row& row : rows_) count += row.checked ? 1 : 0;
    return count;
}

int RecordingModel::MarkImage(int row) const {
    if (row < 0 || row >= RowCount()) return -1;
    return rows_[static_cast<std::size_t>(row)].markImage;
}

void RecordingModel::SetMarkImage(int row, int image) {
    if (row < 0 || row >= RowCount()) return;
    rows_[static_cast<std::size_t>(row)].markImage = image;
    const QModelIndex cell = index(row, ColumnMark);
    emit dataChanged(cell, cell, {Qt::DecorationRole});
}

// A table's cells have no children, so a valid parent gets 0, here and in columnCount.
int RecordingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int RecordingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    const int row = index.row();
    const TFindData* record = Record(row);
    // Without a record no role gets an answer, so the row has no check box or colour either.
    if (record == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case ColumnEvent:
                    return record->EventText;
                case ColumnDate:
                    return record->DateText;
                case ColumnLength:
                    return record->LengthText;
                case ColumnFrameLength:
                    return QStringLiteral("0");
                case ColumnFileId:
                    return QString::number(FileId(row));
                default:
                    return {};
            }
        case Qt::CheckStateRole:
            if (index.column() != ColumnCheck) return {};
            return Checked(row) ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            if (index.column() == ColumnMark) return Image(MarkImage(row));
            if (index.column() == ColumnEventMark) {
                // In the event-only view the flag decides alone and the file name is not examined.
                const bool event = eventOnly_ || kestrova::catalogue::IsEventRecordingName(
                                                     FileNameOf(record->FullPath));
                return event ? Image(ImageEvent) : QVariant();
            }
            return {};
        case Qt::ToolTipRole:
            // The event column is too narrow for two kinds; the tip gives the whole text.
            if (index.column() != ColumnEvent || record->EventText.isEmpty()) return {};
            return record->EventText;
        case Qt::ForegroundRole:
            // A recording without a play duration is listed in red.
            return record->PlayDuration == 0 ? QBrush(Qt::red) : QBrush(Qt::white);
        default:
            return {};
    }
}

bool RecordingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ColumnCheck || role != Qt::CheckStateRole) {
        return false;
    }
    // Only Qt::Checked sets the box; Qt::PartiallyChecked clears it just as Qt::Unchecked does.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags RecordingModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag Qt's standard delegate would still draw the box but ignore clicks on it.
    if (index.column() == ColumnCheck) result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant RecordingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            // The event image column shares the caption of the event text column.
            case ColumnEventMark:
            case ColumnEvent:
                return EventCaption;
            case ColumnDate:
                return DateCaption;
            case ColumnLength:
                return LengthCaption;
            case ColumnFrameLength:
                return FrameLengthCaption;
            case ColumnFileId:
                return FileIdCaption;
            default:
                return QString();
        }
    }
    if (role == Qt::DecorationRole && section == ColumnEventMark) {
        return Image(eventOnly_ ? ImageEventOnlyHeader : ImageEvent);
    }
    return {};
}

// Draws a new icon on each call; nothing is cached between calls.
QIcon RecordingModel::Image(int image) {
    // Drawn here: a red event dot, a grey played tick, and the event dot ringed for the header
    // of the event-only view.
    QPixmap pixmap = BlankImage();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (image) {
        case ImageEvent:
            painter.setBrush(QColor(230, 30, 30));
            painter.setPen(Qt::NoPen);
            // A 10-pixel dot centred in the 16-pixel square: 3 + 10 + 3.
            painter.drawEllipse(QRectF(3, 3, 10, 10));
            break;
        case ImagePlayed:
            painter.setPen(QPen(QColor(170, 170, 170), 2));
            painter.drawLine(QPointF(3, 8), QPointF(7, 12));
            painter.drawLine(QPointF(7, 12), QPointF(13, 4));
            break;
        case ImageEventOnlyHeader:
            painter.setBrush(QColor(230, 30, 30));
            painter.setPen(QPen(QColor(255, 220, 0), 2));
            // The pen is centred on the outline, so the 2-pixel ring spans 1 to 15 and still fits
            // the square.
            painter.drawEllipse(QRectF(2, 2, 12, 12));
            break;
        default:
            // painter is declared after pixmap, so on this early return it is destroyed first, as
            // Qt requires.
            return {};
    }
    // Painting must be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace kestrova::library
