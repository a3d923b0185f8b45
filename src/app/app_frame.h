#pragma once

#include <QPointer>
#include <QWidget>

namespace tambelio {

// The application frame: the page fills the window up to 1200 px wide; a wider window frames
// that column with the darkest brand blue. Overlays live inside the column. Pages that read
// best narrow (forms, the wizard) keep their own measure inside it.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 1200;

    explicit AppFrame(QWidget* parent = nullptr);

    // Shows `page` in the column; the previous page is deleted.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }
    QWidget* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutColumn();

    QWidget* m_column;
    QPointer<QWidget> m_page;
};

}  // namespace tambelio
