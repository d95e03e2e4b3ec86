// Tests of scenes/intro_panels: to be written.
