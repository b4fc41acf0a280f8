#pragma once

#include <QLatin1String>

// Where the options live and the names of their values. Names are used exactly as written,
// leading and trailing blanks and old misspellings included ("Firts", "Foreing"): the stored
// values are found only under these names. Every reader passes its own default.
namespace calvenor::session::opt {

// Registry-style key paths, as the options store takes them.
inline constexpr QLatin1String optionsKey{"\\Options"};
inline constexpr QLatin1String ProductKey{"\\Software\\Drovane\\MySQL Calvenor"};
inline constexpr QLatin1String HighlighterKey{"\\Highlighter"}; // below ProductKey
inline constexpr QLatin1String AccountsKey{"\\SOFTWARE\\Drovane\\MySQL Calvenor\\Accounts"};

// Values under optionsKey (the type each reader expects).
inline constexpr QLatin1String DefaultDataBasePort{"Default DataBase Port"}; // text
inline constexpr QLatin1String SQLTrace{"SQL Trace"};                        // boolean
inline constexpr QLatin1String AutoCommit{" Auto Commit"};                   // boolean
inline constexpr QLatin1String SafeTransaction{"Safe Transaction"};          // boolean
inline constexpr QLatin1String FetchAllRecords{"FetchAll Records"};          // boolean
inline constexpr QLatin1String MenuSkin{"Menu Skin "};                       // text
inline constexpr QLatin1String DefaultPassword{"Default Password "};         // text
inline constexpr QLatin1String DefaultHostOption{" Default Host Option "};   // boolean
inline constexpr QLatin1String DefaultDatabaseHost{"Default Database Host"}; // text
inline constexpr QLatin1String DropObject{"Drop Object"};                    // boolean
inline constexpr QLatin1String MysqlBinDirectory{"Mysql Bin Directory "};    // text
inline constexpr QLatin1String ProjectDirectory{"Project Directory "};       // text
inline constexpr QLatin1String BackupDirectory{"Backup Directory "};         // text
inline constexpr QLatin1String SkinType{"Skin Type"};                        // text
inline constexpr QLatin1String ShowAllDatabases{"Show All Databases"};       // boolean
inline constexpr QLatin1String OutputSize{"Output Size"};                    // text
inline constexpr QLatin1String LoadObjectsInDatabaseChange{
    "Load objects in database change"};                                                // boolean
inline constexpr QLatin1String GutterVisible{"Gutter Visible "};                       // boolean
inline constexpr QLatin1String AutoSize{"Auto Size "};                                 // boolean
inline constexpr QLatin1String ShowLines{"Show Lines "};                               // boolean
inline constexpr QLatin1String StartAtZero{"Start at zero "};                          // boolean
inline constexpr QLatin1String ShowLeadingZeros{"Show leading zeros"};                 // boolean
inline constexpr QLatin1String GutterFont{"Gutter Font "};                             // boolean
inline constexpr QLatin1String EditorFont{"Editor Font "};                             // text
inline constexpr QLatin1String FontSize{"Font Size "};                                 // text
inline constexpr QLatin1String TabWidth{"Tab Width "};                                 // text
inline constexpr QLatin1String ExtraLines{"Extra Lines "};                             // text
inline constexpr QLatin1String RightEdge{"Right Edge"};                                // text
inline constexpr QLatin1String AutoIndent{"Auto indent"};                              // boolean
inline constexpr QLatin1String DragAndDropEditing{"Drag and drop editing"};            // boolean
inline constexpr QLatin1String DragAndDropFiles{"Drag and drop files"};                // boolean
inline constexpr QLatin1String AltSetsColumnMode{"Alt sets column mode"};              // boolean
inline constexpr QLatin1String MaintainCaretColumn{"Maintain caret column"};           // boolean
inline constexpr QLatin1String WantTabs{"Want tabs"};                                  // boolean
inline constexpr QLatin1String SmartTabs{"Smart tabs"};                                // boolean
inline constexpr QLatin1String SmartTabDelete{"Smart tab delete"};                     // boolean
inline constexpr QLatin1String RightMouseMovesCursor{"Right mouse moves cursor"};      // boolean
inline constexpr QLatin1String EnhanceHomeKey{"Enhance Home Key"};                     // boolean
inline constexpr QLatin1String HalfPageScroll{"Half page scroll"};                     // boolean
inline constexpr QLatin1String ScrollByOneLess{"Scroll by one less"};                  // boolean
inline constexpr QLatin1String ScrollPastEndOfFile{"Scroll past end of file"};         // boolean
inline constexpr QLatin1String ScrollPastEndOfLine{"Scroll past end of line"};         // boolean
inline constexpr QLatin1String ShowScrollHint{"Show scroll hint"};                     // boolean
inline constexpr QLatin1String ScrollHintFollowsMouse{"Scroll hint follows mouse"};    // boolean
inline constexpr QLatin1String TabsToSpaces{"Tabs to spaces"};                         // boolean
inline constexpr QLatin1String TrimTrailingSpaces{"Trim trailing spaces"};             // boolean
inline constexpr QLatin1String GroupUndo{"Group undo"};                                // boolean
inline constexpr QLatin1String DisableScrollArrows{"Disable scroll arrows"};           // boolean
inline constexpr QLatin1String ShowSpecialChars{"Show Special Chars"};                 // boolean
inline constexpr QLatin1String SavePassword{"SavePassWord"};                           // boolean
inline constexpr QLatin1String WantsReturns{"WantsReturns"};                           // boolean
inline constexpr QLatin1String RowAutoHeight{"RowAutoHeight"};                         // boolean
inline constexpr QLatin1String AutoSearch{"AutoSearch"};                               // boolean
inline constexpr QLatin1String GroupFooters{"GroupFooters "};                          // boolean
inline constexpr QLatin1String ColumnAutoWidth{"ColumnAutoWidth"};                     // boolean
inline constexpr QLatin1String RowSizing{"Row Sizing"};                                // boolean
inline constexpr QLatin1String NextCellOnPressingTab{"Next cell on pressing Tab"};     // boolean
inline constexpr QLatin1String NextCellOnPressingEnter{"Next cell on pressing Enter"}; // boolean
inline constexpr QLatin1String FocusFirstCellOnNewRecord{
    "Focus Firts cell on new record"};                                                 // boolean
inline constexpr QLatin1String GroupRowStyle{"Group Row Style"};                       // boolean
inline constexpr QLatin1String NotifyActive{"NotifyActive"};                           // boolean
inline constexpr QLatin1String FilterValueList{"Filter Value List"};                   // boolean
inline constexpr QLatin1String ValueListForForeignKeys{"Value List for Foreing Keys"}; // boolean
inline constexpr QLatin1String CellHints{
    "Cell Hints"}; // boolean// Where the error report of the error display is mailed to; empty lets
                   // the user fill it in.
inline constexpr QLatin1String SupportAddress{"Support Address"}; // text
// The program that opens the desktop's mail client with a report (xdg-email by default).
inline constexpr QLatin1String MailCommand{"Mail Command"}; // text
// The sender's address given to a mail client that takes one from its command line.
inline constexpr QLatin1String MailSender{"Mail Sender"}; // text

} // namespace calvenor::session::opt
