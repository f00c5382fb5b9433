// A modal dialog of tabbed pages of rows with a preview: what it lists and
// what a chosen row shows is the caller's; drawing it is the platform's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quoril::platform {

class ListDialog {
public:
    struct Column {
        std::string header;
        int width = 0; // in dialog pixels
    };
    // 24-bit pixels, blue-green-red, rows top first; none when empty.
    struct Preview {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
    };

    virtual ~ListDialog() = default;

    // Texts are UTF-8.
    virtual std::string title() const = 0;
    virtual std::string prompt() const = 0;
    virtual std::string okText() const = 0;
    virtual std::string cancelText() const = 0;
    virtual std::vector<std::string> tabs() const = 0;
    virtual std::vector<Column> columns() const = 0;

    virtual int currentTab() const = 0;
    // Another tab lists its rows; nothing is selected then.
    virtual void selectTab(int tab) = 0;
    // The rows of the current tab, one text per column.
    virtual const std::vector<std::vector<std::string>>& rows() const = 0;
    virtual int selectedRow() const = 0;
    // -1: no row.
    virtual void selectRow(int row) = 0;
    // The texts shown for the selected row under the list.
    virtual std::vector<std::string> details() const = 0;
    virtual const Preview& preview() const = 0;
    // Whether OK may be chosen for the selection as it is.
    virtual bool okEnabled() const = 0;
};

} // namespace quoril::platform
