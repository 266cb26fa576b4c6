// Translation unit for targets whose code all comes from static libraries.
