// Tests of scenes/end_scroller: to be written.
