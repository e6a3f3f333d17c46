#pragma once

#include <OrvelAppAppearance/OrvelAccentPalette.h>
#include <OrvelAppAppearance/OrvelApplicationIconSink.h>

#include <platform/MemoryDefaultsStore.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <ostream>
#include <utility>

namespace OrvelAppAppearance {

inline void PrintTo(OrvelAccentPalette palette, std::ostream* out)
{
    *out << palette.rawValue().toStdString();
}

}  // namespace OrvelAppAppearance

namespace OrvelAppAppearance::testing {

// Defaults that remember every write.
class RecordingDefaults final : public platform::MemoryDefaultsStore {
public:
    void setValue(const QString& key, const QVariant& value) override
    {
        writes.append({key, value});
        MemoryDefaultsStore::setValue(key, value);
    }

    QList<std::pair<QString, QVariant>> writes;
};

// An application icon that records what it is given instead of showing it.
class RecordingIconSink final : public OrvelApplicationIconSink {
public:
    void set(const QImage& image) override { images.append(image); }
    QImage current() const override { return images.isEmpty() ? QImage() : images.last(); }

    QList<QImage> images;
};

// A builder's icon: the palette's colour, all over.
inline QImage solidIcon(OrvelAccentPalette palette, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette.color());
    return image;
}

}  // namespace OrvelAppAppearance::testing
