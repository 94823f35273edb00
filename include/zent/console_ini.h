// Where the console keeps its settings: WIN.INI names the console INI file, and that file
// names the database directory and lists the registered applications' programs. Every
// part of the kit that reads or writes these entries takes their names from here.
#pragma once

// WIN.INI section and key that name the console INI file.
inline constexpr char WININI_SEC_TARNLINK[] = "Tarnlink user info";
inline constexpr char WININI_ENT_INIFILE[] = "INI file";

// Console INI section that maps application ids to program paths.
inline constexpr char INI_SEC_INSTLNCH[] = "Third Party Applications";

// Console INI section and key of the database directory, and the directory when the key
// is missing (relative to the console INI file's own directory).
inline constexpr char INI_SEC_SETUP[] = "Setup";
inline constexpr char INI_ENT_DATABASE_PATH[] = "Database Path";
inline constexpr char INI_DEF_DATABASE_PATH[] = ".\\DATABASE";
