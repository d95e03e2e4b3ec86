// Tests of scenes/text_scroller: to be written.
