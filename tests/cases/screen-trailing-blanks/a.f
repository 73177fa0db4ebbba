X = 1   
  Y  	
	 
