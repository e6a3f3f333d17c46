#pragma once

#include <platform/AppearanceApplier.h>

#include <QPalette>
#include <QString>

namespace platform {

// Light and dark are the Fusion style with a light or a dark palette; system returns to the
// style and palette the application had when this object was made, so make it once the
// QApplication exists and before anything changes its look.
class QtAppearanceApplier final : public AppearanceApplier {
public:
    QtAppearanceApplier();

    void apply(WindowAppearance appearance) override;
    WindowAppearance current() const override;
    // The application's palette when this object was made: what system brings back.
    const QPalette& startupPalette() const;

private:
    WindowAppearance current_ = WindowAppearance::system;
    QString startupStyle_;
    QPalette startupPalette_;
};

}  // namespace platform
