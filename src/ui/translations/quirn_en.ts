<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>quirn::Application</name>
    <message>
        <source>必要なファイル「%1」が見つかりませんでした。</source>
        <translation>The required file &quot;%1&quot; was not found.</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>「%1」はこのバージョンのものではありません。</source>
        <translation>&quot;%1&quot; does not belong to this version.</translation>
    </message>
</context>
<context>
    <name>quirn::BatchSettingsDialog</name>
    <message>
        <source>再圧縮</source>
        <translation>Recompress</translation>
    </message>
    <message>
        <source>一括変換設定</source>
        <translation>Batch Settings</translation>
    </message>
    <message>
        <source>画質：%1</source>
        <translation>Quality: %1</translation>
    </message>
    <message>
        <source>同じファイルがある場合</source>
        <translation>If the output file exists</translation>
    </message>
    <message>
        <source>上書き保存する</source>
        <translation>Overwrite it</translation>
    </message>
    <message>
        <source>名前を変えて保存する</source>
        <translation>Save under a new name</translation>
    </message>
    <message>
        <source>保存しない</source>
        <translation>Skip the file</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>元ファイルを削除する</source>
        <translation>Delete the source files</translation>
    </message>
    <message>
        <source>プログレッシブタイプ（JPEG）</source>
        <translation>Progressive (JPEG)</translation>
    </message>
    <message>
        <source>フィルター</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>保存形式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>BMP &#x3000;→</source>
        <translation>BMP  →</translation>
    </message>
    <message>
        <source>JPEG&#x3000;→</source>
        <translation>JPEG →</translation>
    </message>
    <message>
        <source>PNG &#x3000;→</source>
        <translation>PNG  →</translation>
    </message>
    <message>
        <source>その他→</source>
        <translation>Other →</translation>
    </message>
    <message>
        <source>その他：%1</source>
        <translation>Other: %1</translation>
    </message>
    <message>
        <source>初期値</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>圧縮品質</source>
        <translation>Compression</translation>
    </message>
    <message>
        <source>圧縮速度重視</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>標準</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>圧縮率重視</source>
        <translation>Smaller</translation>
    </message>
    <message>
        <source>可逆圧縮（オフならJPEGの画質）</source>
        <translation>Lossless (off: the JPEG quality)</translation>
    </message>
    <message>
        <source>速度 0〜9（画質はJPEGと同じ）</source>
        <translation>Speed 0–9 (quality as for JPEG)</translation>
    </message>
    <message>
        <source>保存先</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>元ファイルと同じ場所に保存</source>
        <translation>Beside the source file</translation>
    </message>
    <message>
        <source>場所を指定して保存</source>
        <translation>Into this folder</translation>
    </message>
    <message>
        <source>参照</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>サイズ変更</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>変更しない</source>
        <translation>No change</translation>
    </message>
    <message>
        <source>長辺</source>
        <translation>Long side</translation>
    </message>
    <message>
        <source>幅</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>高さ</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>枠内に収める</source>
        <translation>Fit in box</translation>
    </message>
    <message>
        <source>倍率</source>
        <translation>Percent</translation>
    </message>
    <message>
        <source>縮小のみ</source>
        <translation>Shrink only</translation>
    </message>
    <message>
        <source>向きを補正</source>
        <translation>Correct the orientation</translation>
    </message>
    <message>
        <source>sRGBに変換</source>
        <translation>Convert to sRGB</translation>
    </message>
    <message>
        <source>出力ファイル</source>
        <translation>Output files</translation>
    </message>
    <message>
        <source>日時を保持</source>
        <translation>Keep the dates</translation>
    </message>
    <message>
        <source>位置情報を削除</source>
        <translation>Remove the location</translation>
    </message>
    <message>
        <source>quirn-convert --keep-metadata が引き継ぐ情報から GPS の位置を除きます。一括変換ウィンドウはメタデータを引き継がないため、位置情報は残りません。</source>
        <translation>Leaves the GPS position out of what quirn-convert --keep-metadata carries. The batch window carries no metadata, so no location is left in its files.</translation>
    </message>
    <message>
        <source>ファイルサイズの上限</source>
        <translation>File size limit</translation>
    </message>
    <message>
        <source>JPEG、WebP、AVIF、JPEG XL を、上限に収まる最も高い画質で保存します。可逆圧縮で保存するファイルは変換できません。</source>
        <translation>Saves JPEG, WebP, AVIF and JPEG XL files at the highest quality that fits the limit. Files saved lossless cannot be converted.</translation>
    </message>
    <message>
        <source>フォルダ&quot;%1&quot;は存在しません。</source>
        <translation>The folder &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>可逆圧縮</source>
        <translation>Lossless</translation>
    </message>
    <message>
        <source>手間 1〜9</source>
        <translation>Effort 1–9</translation>
    </message>
    <message>
        <source>枠を埋める（はみ出しを切り取る）</source>
        <translation>Fill the box (cut the overflow)</translation>
    </message>
    <message>
        <source>枠全体を覆うように拡大・縮小し、はみ出した部分を選んだ位置で切り取ります。</source>
        <translation>Scales each picture to cover the whole box and cuts off what overflows at the chosen place.</translation>
    </message>
    <message>
        <source>中央</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>切り取ったあとに残す位置</source>
        <translation>The part kept after cutting</translation>
    </message>
    <message>
        <source>出力ファイル名</source>
        <translation>File names</translation>
    </message>
    <message>
        <source>空欄なら元の名前のままです。{name} 元の名前、{n} または {n:03} 番号（3 桁）、{date} または {date:%Y-%m-%d} 撮影日時（なければ更新日時）、{w} {h} 出力の幅と高さ、{size} サイズ変更の指定。</source>
        <translation>Empty keeps the source&apos;s name. {name} the source&apos;s name, {n} or {n:03} the number (3 digits), {date} or {date:%Y-%m-%d} the date taken (else the modification time), {w} {h} the output&apos;s width and height, {size} the resize setting.</translation>
    </message>
    <message>
        <source>開始番号</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>使えない書式です（/ .. 制御文字 不明な{ }は使えません）</source>
        <translation>This template cannot be used (no /, .., control characters or unknown { })</translation>
    </message>
    <message>
        <source>例：（一覧が空です）</source>
        <translation>Example: (the list is empty)</translation>
    </message>
    <message>
        <source>例：%1</source>
        <translation>Example: %1</translation>
    </message>
    <message>
        <source>出力ファイル名の書式&quot;%1&quot;は使えません。</source>
        <translation>The file name template &quot;%1&quot; cannot be used.</translation>
    </message>
    <message>
        <source>プリセット</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>（選択なし）</source>
        <translation>(none chosen)</translation>
    </message>
    <message>
        <source>名前を付けて保存…</source>
        <translation>Save As…</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>プリセット&quot;%1&quot;を読み込めません。</source>
        <translation>The preset &quot;%1&quot; cannot be read.</translation>
    </message>
    <message>
        <source>プリセットの名前：</source>
        <translation>Preset name:</translation>
    </message>
    <message>
        <source>プリセットの保存</source>
        <translation>Save Preset</translation>
    </message>
    <message>
        <source>プリセットの名前を入力してください（改行などの制御文字は使えません）。</source>
        <translation>Enter a name for the preset (line breaks and other control characters cannot be used).</translation>
    </message>
    <message>
        <source>プリセット&quot;%1&quot;は既にあります。上書きしますか？</source>
        <translation>The preset &quot;%1&quot; already exists. Replace it?</translation>
    </message>
    <message>
        <source>プリセットを保存できませんでした。</source>
        <translation>The preset could not be saved.</translation>
    </message>
    <message>
        <source>プリセット&quot;%1&quot;を削除しますか？</source>
        <translation>Delete the preset &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>プリセットの削除</source>
        <translation>Delete Preset</translation>
    </message>
    <message>
        <source>プリセットを削除できませんでした。</source>
        <translation>The preset could not be deleted.</translation>
    </message>
    <message>
        <source>ほかのサイズ</source>
        <translation>Other sizes</translation>
    </message>
    <message>
        <source>ここに挙げたサイズでも保存します。カンマ区切りで、1600（長辺）、1600x（幅）、x1200（高さ）、1600x1200（枠）、50% のように書きます（最大 %1 個）。ファイル名の末尾に _800 などが付きます（出力ファイル名に {size} があればその書式のとおり）。</source>
        <translation>Each picture is also saved at these sizes. Separate them with commas, written as 1600 (long side), 1600x (width), x1200 (height), 1600x1200 (box) or 50% (at most %1). Their file names end in _800 and so on (or as the output file name says, when it has {size}).</translation>
    </message>
    <message>
        <source>ほかのサイズ&quot;%1&quot;は使えません。1600、1600x、x1200、1600x1200、50% のようなサイズをカンマで区切って %2 個まで書きます。同じサイズは一度だけ書けます。</source>
        <translation>The other sizes &quot;%1&quot; cannot be used. Write up to %2 sizes such as 1600, 1600x, x1200, 1600x1200 or 50%, separated by commas. Each size may be given once.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>quirn::BatchWindow</name>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>画像ファイル</source>
        <translation>Picture files</translation>
    </message>
    <message>
        <source>Quirnリスト</source>
        <translation>Quirn list</translation>
    </message>
    <message>
        <source>Quirn 一括変換</source>
        <translation>Quirn Batch Conversion</translation>
    </message>
    <message>
        <source>変換</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>ファイルを追加</source>
        <translation>Add Files</translation>
    </message>
    <message>
        <source>フォルダを追加</source>
        <translation>Add Folder</translation>
    </message>
    <message>
        <source>全削除</source>
        <translation>Remove All</translation>
    </message>
    <message>
        <source>プレビュー</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>ドラッグ＆ドロップでも登録できます。</source>
        <translation>Files and folders can also be dropped here.</translation>
    </message>
    <message>
        <source>メニュー(&amp;M)</source>
        <translation>&amp;Menu</translation>
    </message>
    <message>
        <source>リストを開く</source>
        <translation>Open List</translation>
    </message>
    <message>
        <source>リストを保存</source>
        <translation>Save List</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>バージョン(&amp;V)</source>
        <translation>&amp;Version</translation>
    </message>
    <message>
        <source>変換は完了していません。閉じますか？</source>
        <translation>The conversion has not finished. Close anyway?</translation>
    </message>
    <message>
        <source>500個以上は登録できません。</source>
        <translation>The list holds no more than 500 files.</translation>
    </message>
    <message>
        <source>画像の追加</source>
        <translation>Add Pictures</translation>
    </message>
    <message>
        <source>リストを初期化しますか？</source>
        <translation>Clear the list first?</translation>
    </message>
    <message>
        <source>「いいえ」を選ぶと現在のリストに追加登録します。</source>
        <translation>Choose &quot;No&quot; to add its files to the current list.</translation>
    </message>
    <message>
        <source>リストの保存</source>
        <translation>Save List</translation>
    </message>
    <message>
        <source>「%1」は既に存在します。上書きしますか？</source>
        <translation>&quot;%1&quot; already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>全削除しますか？</source>
        <translation>Remove every file from the list?</translation>
    </message>
    <message>
        <source>ファイル&quot;%1&quot;は</source>
        <translation>The file &quot;%1&quot;</translation>
    </message>
    <message>
        <source>移動または削除されました。リストから削除しますか？</source>
        <translation>was moved or deleted. Remove it from the list?</translation>
    </message>
</context>
<context>
    <name>quirn::BrightnessOptionsDialog</name>
    <message>
        <source>輝度オプション</source>
        <translation>Brightness Options</translation>
    </message>
    <message>
        <source>明るく</source>
        <translation>Brighter</translation>
    </message>
    <message>
        <source>暗く</source>
        <translation>Darker</translation>
    </message>
    <message>
        <source>変化率：%1%</source>
        <translation>Change: %1%</translation>
    </message>
</context>
<context>
    <name>quirn::ConversionProgressDialog</name>
    <message>
        <source>変換中</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>変換処理優先</source>
        <translation>Priority</translation>
    </message>
    <message>
        <source>変換処理を優先します。重い場合はチェックを外してください。</source>
        <translation>Gives the conversion priority. Clear it if the computer becomes slow.</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>%1： %2の変換完了.</source>
        <translation>%1: %2 converted.</translation>
    </message>
    <message>
        <source>%1： %2を変換中...</source>
        <translation>%1: converting %2...</translation>
    </message>
    <message>
        <source>中止しますか？</source>
        <translation>Abort the conversion?</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>quirn::ConversionRun</name>
    <message>
        <source>メモリが足りません</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>変換中にエラーが発生しました</source>
        <translation>an error occurred while converting</translation>
    </message>
    <message>
        <source>ファイルが見つかりません</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>画像として読み込めません</source>
        <translation>cannot be read as a picture</translation>
    </message>
    <message>
        <source>書き込めません</source>
        <translation>cannot be written</translation>
    </message>
    <message>
        <source>出力先のファイル名に使えない名前です</source>
        <translation>not a name an output file can have</translation>
    </message>
    <message>
        <source>変換できません</source>
        <translation>cannot be converted</translation>
    </message>
    <message>
        <source>%1個のファイルを変換できませんでした。</source>
        <translation>%1 file(s) could not be converted.</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>ほか%1個</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>変換を中止しました。</source>
        <translation>The conversion was aborted.</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>変換は正常に終了しました。</source>
        <translation>The conversion finished.</translation>
    </message>
    <message>
        <source>完了</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>変換は終了しましたが、%1</source>
        <translation>The conversion finished, but %1</translation>
    </message>
</context>
<context>
    <name>quirn::DestinationFolderDialog</name>
    <message>
        <source>フォルダ指定</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>quirn::EdgeOptionsDialog</name>
    <message>
        <source>エッジオプション</source>
        <translation>Edge Options</translation>
    </message>
    <message>
        <source>輪郭の太さ</source>
        <translation>Edge thickness</translation>
    </message>
    <message>
        <source>太い</source>
        <translation>Thick</translation>
    </message>
    <message>
        <source>細い</source>
        <translation>Thin</translation>
    </message>
    <message>
        <source>輪郭線</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
</context>
<context>
    <name>quirn::Filter</name>
    <message>
        <source>通常</source>
        <translation>None</translation>
    </message>
    <message>
        <source>輪郭抽出</source>
        <translation>Find Edges</translation>
    </message>
    <message>
        <source>エンボス</source>
        <translation>Emboss</translation>
    </message>
    <message>
        <source>グレースケール</source>
        <translation>Grayscale</translation>
    </message>
    <message>
        <source>輝度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>ネガ反転</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>モザイク</source>
        <translation>Mosaic</translation>
    </message>
    <message>
        <source>セピア風</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>コバルトブルー</source>
        <translation>Cobalt Blue</translation>
    </message>
</context>
<context>
    <name>quirn::FolderImportDialog</name>
    <message>
        <source>フォルダ指定</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>ファイル数：%1</source>
        <translation>Files: %1</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>quirn::InfoPanel</name>
    <message>
        <source>情報</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>フォルダー</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>ファイルサイズ</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>%1 バイト</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>形式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>ピクセル数</source>
        <translation>Dimensions</translation>
    </message>
    <message>
        <source>カラープロファイル</source>
        <translation>Colour profile</translation>
    </message>
    <message>
        <source>撮影日時</source>
        <translation>Date taken</translation>
    </message>
    <message>
        <source>カメラ</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>レンズ</source>
        <translation>Lens</translation>
    </message>
    <message>
        <source>露出時間</source>
        <translation>Exposure time</translation>
    </message>
    <message>
        <source>F値</source>
        <translation>F-number</translation>
    </message>
    <message>
        <source>ISO感度</source>
        <translation>ISO speed</translation>
    </message>
    <message>
        <source>焦点距離</source>
        <translation>Focal length</translation>
    </message>
    <message>
        <source>%1（35mm判換算 %2 mm）</source>
        <translation>%1 (35 mm: %2 mm)</translation>
    </message>
    <message>
        <source>35mm判換算 %1 mm</source>
        <translation>35 mm: %1 mm</translation>
    </message>
    <message>
        <source>フラッシュ</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>発光</source>
        <translation>Fired</translation>
    </message>
    <message>
        <source>フラッシュなし</source>
        <translation>No flash</translation>
    </message>
    <message>
        <source>発光せず</source>
        <translation>Did not fire</translation>
    </message>
    <message>
        <source>標準</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>左右反転</source>
        <translation>Mirrored horizontally</translation>
    </message>
    <message>
        <source>180° 回転</source>
        <translation>Rotated 180°</translation>
    </message>
    <message>
        <source>上下反転</source>
        <translation>Mirrored vertically</translation>
    </message>
    <message>
        <source>左右反転して反時計回りに 90° 回転</source>
        <translation>Mirrored horizontally, rotated 90° anticlockwise</translation>
    </message>
    <message>
        <source>時計回りに 90° 回転</source>
        <translation>Rotated 90° clockwise</translation>
    </message>
    <message>
        <source>左右反転して時計回りに 90° 回転</source>
        <translation>Mirrored horizontally, rotated 90° clockwise</translation>
    </message>
    <message>
        <source>反時計回りに 90° 回転</source>
        <translation>Rotated 90° anticlockwise</translation>
    </message>
    <message>
        <source>向き</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <source>南緯 %1°</source>
        <translation>%1° S</translation>
    </message>
    <message>
        <source>北緯 %1°</source>
        <translation>%1° N</translation>
    </message>
    <message>
        <source>西経 %1°</source>
        <translation>%1° W</translation>
    </message>
    <message>
        <source>東経 %1°</source>
        <translation>%1° E</translation>
    </message>
    <message>
        <source>撮影場所</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>%1、%2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>quirn::MainWindow</name>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>最近開いたファイル</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>初期化</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>効果(&amp;E)</source>
        <translation>&amp;Effects</translation>
    </message>
    <message>
        <source>ひとつ前の状態に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>最初の状態に戻す</source>
        <translation>Revert to Original</translation>
    </message>
    <message>
        <source>選択範囲の解除</source>
        <translation>Clear Selection</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>サイズ変更...</source>
        <translation>Resize...</translation>
    </message>
    <message>
        <source>右に90度回転</source>
        <translation>Rotate 90° Right</translation>
    </message>
    <message>
        <source>左に90度回転</source>
        <translation>Rotate 90° Left</translation>
    </message>
    <message>
        <source>左右反転</source>
        <translation>Flip Horizontal</translation>
    </message>
    <message>
        <source>上下反転</source>
        <translation>Flip Vertical</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>View</translation>
    </message>
    <message>
        <source>画面に合わせる</source>
        <translation>Fit to Window</translation>
    </message>
    <message>
        <source>実寸表示</source>
        <translation>Actual Size</translation>
    </message>
    <message>
        <source>拡大</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>縮小</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>全画面表示</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>情報</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>一括変換(&amp;M)</source>
        <translation>&amp;Batch</translation>
    </message>
    <message>
        <source>バージョン(&amp;V)</source>
        <translation>&amp;Version</translation>
    </message>
    <message>
        <source>情報が変更されています。続行しますか？</source>
        <translation>The picture has been changed. Continue?</translation>
    </message>
    <message>
        <source>画像を開く</source>
        <translation>Open Picture</translation>
    </message>
    <message>
        <source>画像ファイル</source>
        <translation>Picture files</translation>
    </message>
    <message>
        <source>メモリが不足しているため、この編集を行えませんでした。</source>
        <translation>There was not enough memory for this edit.</translation>
    </message>
    <message>
        <source>ゴミ箱に移動しますか？</source>
        <translation>Move to the trash?</translation>
    </message>
    <message>
        <source>ゴミ箱に移動できませんでした。</source>
        <translation>Could not move to the trash.</translation>
    </message>
</context>
<context>
    <name>quirn::MosaicOptionsDialog</name>
    <message>
        <source>モザイクオプション</source>
        <translation>Mosaic Options</translation>
    </message>
    <message>
        <source>モザイクの種類</source>
        <translation>Mosaic style</translation>
    </message>
    <message>
        <source>標準</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>ブロックタイル</source>
        <translation>Block tiles</translation>
    </message>
    <message>
        <source>円形</source>
        <translation>Circles</translation>
    </message>
    <message>
        <source>モザイクの大きさ：%1ピクセル</source>
        <translation>Mosaic size: %1 pixels</translation>
    </message>
</context>
<context>
    <name>quirn::OptionDialog</name>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>quirn::ResizeDialog</name>
    <message>
        <source>サイズ変更</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>長辺</source>
        <translation>Long side</translation>
    </message>
    <message>
        <source>幅</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>高さ</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>枠内に収める</source>
        <translation>Fit in box</translation>
    </message>
    <message>
        <source>倍率</source>
        <translation>Percent</translation>
    </message>
    <message>
        <source>縮小のみ</source>
        <translation>Shrink only</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>quirn::SaveDialog</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存形式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>画質：%1</source>
        <translation>Quality: %1</translation>
    </message>
    <message>
        <source>プログレッシブタイプ</source>
        <translation>Progressive</translation>
    </message>
    <message>
        <source>可逆圧縮</source>
        <translation>Lossless</translation>
    </message>
    <message>
        <source>速度 </source>
        <translation>Speed </translation>
    </message>
    <message>
        <source>0 は遅く小さく、9 は速く大きく</source>
        <translation>0 is slow and small, 9 fast and large</translation>
    </message>
    <message>
        <source>速度重視</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>標準</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>圧縮率重視</source>
        <translation>Smaller</translation>
    </message>
    <message>
        <source>圧縮方法</source>
        <translation>Compression</translation>
    </message>
    <message>
        <source>画像の保存</source>
        <translation>Save Picture</translation>
    </message>
    <message>
        <source>「%1」は既に存在します。上書きしますか？</source>
        <translation>&quot;%1&quot; already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>「%1」を保存できませんでした。</source>
        <translation>&quot;%1&quot; could not be saved.</translation>
    </message>
    <message>
        <source>「%1」を保存できませんでした（%2）。</source>
        <translation>&quot;%1&quot; could not be saved (%2).</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>手間 </source>
        <translation>Effort </translation>
    </message>
    <message>
        <source>1 は速く大きく、9 は遅く小さく</source>
        <translation>1 is fast and large, 9 slow and small</translation>
    </message>
    <message>
        <source>劣化なしで保存（回転と反転だけのため）</source>
        <translation>Saved without loss (turns and mirrors only)</translation>
    </message>
    <message>
        <source>画像の幅か高さがJPEGのブロック（8または16ピクセル）の倍数でないため、このままでは劣化なしで回転できません。
端の数ピクセルを切り取って劣化なしで保存しますか？
「いいえ」では画質 %1 で圧縮し直して保存します。</source>
        <translation>The picture&apos;s width or height is not a whole number of JPEG blocks (8 or 16 pixels), so it cannot be turned without loss as it is.
Save it without loss with a few pixels cut off its edges?
&quot;No&quot; saves it compressed again at quality %1.</translation>
    </message>
</context>
<context>
    <name>quirn::VersionBox</name>
    <message>
        <source> （SP%1）</source>
        <translation> (SP%1)</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About Quirn</translation>
    </message>
</context>
</TS>
