#pragma once

#include <QWidget>

namespace Zintor {

// The surface under a card of the settings screen: a rounded fill that differs between light
// and dark, with a faint stroke inside its border. The card's content goes into layout().
class CardSurface final : public QWidget {
    Q_OBJECT

public:
    // padding: the margin between the surface's edge and the content, on all edges.
    explicit CardSurface(int padding, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Zintor
