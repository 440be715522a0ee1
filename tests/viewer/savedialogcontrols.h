// savedialogcontrols.h — the save dialog's controls for the tests, found by their kind and caption.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <array>

#include "viewer/savedialog.h"

namespace quirn::test {

// The control of kind T whose caption is `caption`; the program stops when there is none, as a
// test could not go on without it.
template <typename T>
T* captioned(const SaveDialog& dialog, const QString& caption)
{
    for (T* control : dialog.findChildren<T*>())
        if (control->text() == caption)
            return control;
    qFatal("the save dialog has no %s captioned \"%s\"", T::staticMetaObject.className(), qPrintable(caption));
    return nullptr;
}

template <typename T>
T* onlyChild(const SaveDialog& dialog)
{
    const QList<T*> controls = dialog.findChildren<T*>();
    if (controls.size() != 1)
        qFatal("the save dialog has %d of %s, not one", int(controls.size()), T::staticMetaObject.className());
    return controls.first();
}

inline QRadioButton* formatButton(const SaveDialog& dialog, PictureFormat format)
{
    return captioned<QRadioButton>(dialog, format == PictureFormat::Jpeg   ? QStringLiteral("JPEG")
                                           : format == PictureFormat::Png  ? QStringLiteral("PNG")
                                           : format == PictureFormat::WebP ? QStringLiteral("WebP")
                                           : format == PictureFormat::Avif ? QStringLiteral("AVIF")
                                           : format == PictureFormat::Jxl  ? QStringLiteral("JPEG XL")
                                                                           : QStringLiteral("BMP"));
}
inline QRadioButton* bmpButton(const SaveDialog& dialog) { return formatButton(dialog, PictureFormat::Bmp); }
inline QRadioButton* jpegButton(const SaveDialog& dialog) { return formatButton(dialog, PictureFormat::Jpeg); }
inline QRadioButton* pngButton(const SaveDialog& dialog) { return formatButton(dialog, PictureFormat::Png); }
inline QPushButton* saveButton(const SaveDialog& dialog)
{
    return captioned<QPushButton>(dialog, QStringLiteral("保存"));
}
inline QPushButton* cancelButton(const SaveDialog& dialog)
{
    return captioned<QPushButton>(dialog, QStringLiteral("キャンセル"));
}
// The caption over the chosen format's options ("画質：80", "圧縮方法").
inline QScrollBar* qualitySlider(const SaveDialog& dialog) { return onlyChild<QScrollBar>(dialog); }
inline QCheckBox* progressiveBox(const SaveDialog& dialog)
{
    return captioned<QCheckBox>(dialog, QStringLiteral("プログレッシブタイプ"));
}
// WebP and JPEG XL each have a "可逆圧縮" box; the boxes are told apart by name.
template <typename T>
T* named(const SaveDialog& dialog, const char* name)
{
    T* control = dialog.findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("the save dialog has no %s named %s", T::staticMetaObject.className(), name);
    return control;
}
inline QLabel* optionsCaption(const SaveDialog& dialog) { return named<QLabel>(dialog, "optionsCaption"); }
inline QLabel* losslessLabel(const SaveDialog& dialog) { return named<QLabel>(dialog, "losslessLabel"); }
inline QCheckBox* webpLosslessBox(const SaveDialog& dialog) { return named<QCheckBox>(dialog, "webpLosslessBox"); }
inline QSpinBox* avifSpeedBox(const SaveDialog& dialog) { return named<QSpinBox>(dialog, "avifSpeedBox"); }
inline QCheckBox* jxlLosslessBox(const SaveDialog& dialog) { return named<QCheckBox>(dialog, "jxlLosslessBox"); }
inline QSpinBox* jxlEffortBox(const SaveDialog& dialog) { return named<QSpinBox>(dialog, "jxlEffortBox"); }
// The PNG mode buttons by level: 0 標準, 1 速度重視, 2 圧縮率重視.
inline std::array<QRadioButton*, 3> pngModeButtons(const SaveDialog& dialog)
{
    return {captioned<QRadioButton>(dialog, QStringLiteral("標準")),
            captioned<QRadioButton>(dialog, QStringLiteral("速度重視")),
            captioned<QRadioButton>(dialog, QStringLiteral("圧縮率重視"))};
}

} // namespace quirn::test
