#pragma once

#include <OrvelAppAppearance/OrvelAccentPalette.h>
#include <OrvelAppAppearance/OrvelApplicationIconSink.h>

#include <platform/DefaultsStore.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace OrvelAppAppearance {

// The selected accent palette: read from the user's settings at creation, changed only by
// select(), written through at once, published, and shown as the application icon. The
// application makes one for its whole life. Main thread only.
class OrvelAppAppearance final : public QObject {
    Q_OBJECT

public:
    // Makes the application icon of a palette; the application recolours its own icon.
    using IconBuilder = std::function<QImage(OrvelAccentPalette)>;

    // Starts at the palette stored under defaultsKey, else at defaultPalette. Writes nothing,
    // builds no icon and leaves the application icon alone. The sink must outlive the store.
    OrvelAppAppearance(OrvelAccentPalette defaultPalette, const QString& defaultsKey,
                       std::shared_ptr<platform::DefaultsStore> defaults, IconBuilder iconBuilder,
                       OrvelApplicationIconSink& iconSink = OrvelApplicationIconSink::application(),
                       QObject* parent = nullptr);

    OrvelAccentPalette selection() const { return selection_; }
    // The selected palette's colour.
    QColor accent() const { return selection_.color(); }

    // The palette's icon, built on first use and the same image ever after.
    QImage icon(OrvelAccentPalette palette);
    QImage applicationIcon() { return icon(selection_); }

    // Selecting the palette already selected does nothing at all. Otherwise the palette is
    // written to the settings, then selectionChanged() tells observers, then the application
    // icon changes.
    void select(OrvelAccentPalette palette);

    // Shows the selected palette's icon as the application icon; the application calls it
    // once during launch.
    void applyApplicationIcon();

signals:
    void selectionChanged();

private:
    OrvelAccentPalette selection_;
    QString defaultsKey_;
    std::shared_ptr<platform::DefaultsStore> defaults_;
    IconBuilder iconBuilder_;
    OrvelApplicationIconSink& iconSink_;
    QHash<OrvelAccentPalette, QImage> icons_;
};

}  // namespace OrvelAppAppearance
