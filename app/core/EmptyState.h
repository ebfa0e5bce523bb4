#pragma once
// A quiet state in place of content: a symbol, a title, a description and buttons, centred.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace app {

class EmptyState final : public QWidget {
    Q_OBJECT
public:
    struct Button {
        std::string title;
        bool prominent = false;
        std::function<void()> action;
    };
    EmptyState(std::string_view symbol, const QString& title, const QString& description,
               std::vector<Button> buttons = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

private:
    QLabel* title_;
    QLabel* description_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace app
