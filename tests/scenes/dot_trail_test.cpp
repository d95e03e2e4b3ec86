// Tests of scenes/dot_trail: to be written.
