#pragma once

#include "reports/ReportFile.h"

#include <QString>
#include <array>
#include <cstddef>

namespace kestrova::reports {

// The report's result as the report dialog shows it and a save writes it: the period, the time
// axis and the count of each kind with their total, one text each (ReportText DateTimeFrom to
// Total, in the report file's order). The labels only show it.
class ReportResult {
public:
    static constexpr ReportText First = ReportText::DateTimeFrom;
    static constexpr ReportText Last = ReportText::Total;
    static constexpr std::size_t Count =
        static_cast<std::size_t>(Last) - static_cast<std::size_t>(First) + 1;

    [[nodiscard]] QString& text(ReportText which) { return texts_[index(which)]; }
    [[nodiscard]] const QString& text(ReportText which) const { return texts_[index(which)]; }
    // The text of the n-th result record (0 .. Count - 1), as a report file stores them.
    [[nodiscard]] QString& at(std::size_t n) { return texts_[n]; }
    [[nodiscard]] const QString& at(std::size_t n) const { return texts_[n]; }

private:
    [[nodiscard]] static std::size_t index(ReportText which) {
        return static_cast<std::size_t>(which) - static_cast<std::size_t>(First);
    }
    std::array<QString, Count> texts_;
};

}  // namespace kestrova::reports
