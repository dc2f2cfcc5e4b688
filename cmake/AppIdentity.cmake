# The program's reverse-DNS identifier: the desktop entry, the AppStream metainfo and the
# icons on Linux, the bundle identifier on macOS, and the name the program gives itself.
# Permanent: macOS ties the Local Network grant to it and desktops key launchers on it.
set(NF_APP_ID "com.norvale.finder")
