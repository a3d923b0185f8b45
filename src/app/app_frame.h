#pragma once

#include <QPointer>
#include <QWidget>

namespace tambelio {

// The application frame: up to 720 px wide the page fills the window; wider, the page sits
// in a 560 px column centred on the darkest brand blue. Overlays live inside the column.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideThreshold = 720;
    static constexpr int kColumnWidth = 560;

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
