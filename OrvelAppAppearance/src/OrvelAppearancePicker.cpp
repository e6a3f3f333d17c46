/*
 * Builds the accent picker: a title and subtitle above a grid with one tile per palette. Each tile
 * gets the appearance store itself, so the picker holds no selection and connects no signals. The
 * language is resolved here for the two header texts and passed on to the tiles as it came. The
 * grid positions its tiles by hand whenever it is resized.
 */
#include <OrvelAppAppearance/OrvelAppearancePicker.h>

#include "OrvelAccentTile.h"
#include "OrvelAppearanceLanguage.h"

#include <OrvelAppAppearance/OrvelAppAppearance.h>

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace OrvelAppAppearance {
namespace {

constexpr int columns = 3;
constexpr int gap = 10;

// Three columns of equal width sharing whatever width the picker gets, as the tiles' names
// differ in length.
class TileGrid final : public QWidget {
public:
    // The height follows from the number of rows alone, so a taller picker must not stretch the
    // grid; the width may vary.
    explicit TileGrid(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

    // Only records the tile for layout. The tile must already be a child of the grid, which owns
    // it, and must be added before the grid's first resize, as nothing is laid out here.
    void add(OrvelAccentTile* tile) { tiles_.push_back(tile); }

    QSize sizeHint() const override
    {
        int widest = 0;
        for (const OrvelAccentTile* tile : tiles_) {
            widest = std::max(widest, tile->sizeHint().width());
        }
        // Every column is counted at the widest tile's width, so no name is short of room at this
        // size: a widest tile of 90 gives 3 * 90 + 2 * 10 = 290.
        return {columns * widest + (columns - 1) * gap, gridHeight()};
    }
    QSize minimumSizeHint() const override
    {
        return {columns * tileMinimum().width() + (columns - 1) * gap, gridHeight()};
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Whole pixels only: a width of 301 gives (301 - 20) / 3 = 93 per tile and leaves 2 pixels
        // free at the right. The lower bound of 0 covers a grid narrower than its gaps.
        const int tileWidth = std::max(0, (width() - (columns - 1) * gap) / columns);
        for (std::size_t index = 0; index < tiles_.size(); ++index) {
            const int column = static_cast<int>(index) % columns;
            const int row = static_cast<int>(index) / columns;
            tiles_[index]->setGeometry(column * (tileWidth + gap), row * (tileMinimum().height() + gap), tileWidth,
                                       tileMinimum().height());
        }
    }

private:
    // The first tile's minimum stands for all of them, so the tiles are expected to share one
    // minimum size.
    QSize tileMinimum() const { return tiles_.empty() ? QSize() : tiles_.front()->minimumSizeHint(); }
    int gridHeight() const
    {
        // Rounds up, so a partly filled row counts: 7 tiles give (7 + 2) / 3 = 3 rows, with two
        // gaps between them.
        const int rows = static_cast<int>((tiles_.size() + columns - 1) / columns);
        return rows == 0 ? 0 : rows * tileMinimum().height() + (rows - 1) * gap;
    }

    std::vector<OrvelAccentTile*> tiles_;
};

// Plain text, so that no character of it is read as markup or as a mnemonic.
QLabel* sectionLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

}  // namespace

OrvelAppearancePicker::OrvelAppearancePicker(OrvelAppAppearance& appearance, const QString& language, QWidget* parent)
    : QWidget(parent)
{
    const OrvelAppearanceLanguage texts = OrvelAppearanceLanguage::from(language);
    auto* title = sectionLabel(texts.pick(QStringLiteral("Icon & Accent Color"), QStringLiteral("图标与高亮色"),
                                          QStringLiteral("圖示與強調色")),
                               13, this);
    auto* subtitle = sectionLabel(
        texts.pick(
            QStringLiteral("Update the app icon and the color of buttons, switches, and selected states together."),
            QStringLiteral("同步更改应用图标，以及按钮、开关和选中状态的颜色。"),
            QStringLiteral("同步更改 App 圖示，以及按鈕、開關和選取狀態的顏色。")),
        11, this);
    subtitle->setWordWrap(true);
    // The palette's secondary text colour, which follows a change between light and dark.
    subtitle->setForegroundRole(QPalette::PlaceholderText);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addWidget(subtitle);

    auto* grid = new TileGrid(this);
    for (const OrvelAccentPalette palette : OrvelAccentPalette::allCases()) {
        auto* tile = new OrvelAccentTile(appearance, palette, language, grid);
        grid->add(tile);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addLayout(header);
    layout->addWidget(grid);
}

}  // namespace OrvelAppAppearance
