#include <OrvelAppAppearance/OrvelScrollArea.h>

#include <QComboBox>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

using OrvelAppAppearance::findScrollArea;

namespace {

TEST(FindScrollArea, TakesTheFirstScrollAreaDepthFirst)
{
    // root
    //   form: combo box (its popup list made), text field, nested: deep scroll area
    //   shallow scroll area
    QWidget root;
    auto* form = new QWidget(&root);
    auto* combo = new QComboBox(form);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    ASSERT_NE(combo->view(), nullptr);
    new QTextEdit(form);
    auto* nested = new QWidget(form);
    auto* deep = new QScrollArea(nested);
    auto* shallow = new QScrollArea(&root);

    EXPECT_EQ(findScrollArea(&root), deep);
    EXPECT_EQ(findScrollArea(shallow), shallow);
    EXPECT_EQ(findScrollArea(combo), nullptr);
    EXPECT_EQ(findScrollArea(nullptr), nullptr);

    delete nested;
    EXPECT_EQ(findScrollArea(&root), shallow);
}

}  // namespace
