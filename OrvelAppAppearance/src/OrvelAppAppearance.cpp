#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppAppearance/OrvelMenuStyle.h>

#include <utility>

namespace OrvelAppAppearance {

OrvelAppAppearance::OrvelAppAppearance(OrvelAccentPalette defaultPalette, const QString& defaultsKey,
                                       std::shared_ptr<platform::DefaultsStore> defaults, IconBuilder iconBuilder,
                                       OrvelApplicationIconSink& iconSink, QObject* parent)
    : QObject(parent), selection_(OrvelAccentPalette::current(defaultPalette, defaultsKey, *defaults)),
      defaultsKey_(defaultsKey), defaults_(std::move(defaults)), iconBuilder_(std::move(iconBuilder)),
      iconSink_(iconSink)
{
    // Every menu the application shows gets the kit's rows, from the first one on.
    OrvelMenuStyle::install();
}

QImage OrvelAppAppearance::icon(OrvelAccentPalette palette)
{
    auto cached = icons_.constFind(palette);
    if (cached == icons_.cend()) {
        cached = icons_.insert(palette, iconBuilder_(palette));
    }
    return *cached;
}

void OrvelAppAppearance::select(OrvelAccentPalette palette)
{
    if (palette == selection_) {
        return;
    }
    // Written before anyone hears of the change, so an observer that reads the settings, or a
    // process started meanwhile, finds the new palette.
    defaults_->setValue(defaultsKey_, palette.rawValue());
    selection_ = palette;
    emit selectionChanged();
    iconSink_.set(icon(selection_));
}

void OrvelAppAppearance::applyApplicationIcon()
{
    iconSink_.set(icon(selection_));
}

}  // namespace OrvelAppAppearance
