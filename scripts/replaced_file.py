"""Writes a build's text file whole: a reader sees the old text or the new one, never half of it."""

import os


def write_replaced(path, text):
    """Writes the text beside the file and renames it over the file."""
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(temporary, path)
